// The slot view's base adds nothing to the framework's overlay; its constructor is in the header.
#include "CustomOverlayControl.h"
