#pragma once
// Texts of the serve mode's answer lines: quoting, menus, numbers and bytes. An answer is always one
// line, so every text from the editor is quoted with its line ends and control characters escaped.
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Menu;
class FilePanel;
class Alert;
}  // namespace platform

namespace hostprogram {

// "text" with \\, \", \n, \r, \t and other control characters (\xNN) escaped.
std::string Quote(const std::string& text);

// The words of a line, split at blanks.
std::vector<std::string> Words(const std::string& line);
// What follows the first `count` words of the line and the blank after them (a text or a path that
// may hold blanks); empty when there is nothing.
std::string Rest(const std::string& line, size_t count);

// A decimal integer, or hex with 0x in front, within lo..hi.
std::optional<long> Integer(const std::string& text, long lo, long hi);
// A finite decimal number.
std::optional<double> Number(const std::string& text);
// Hex bytes, with or without blanks between them ("F0 7D F7" or "F07DF7"); none for anything else.
std::optional<std::vector<unsigned char>> HexBytes(const std::string& text);
std::string Hex(const std::vector<unsigned char>& bytes);

// A menu as shown: [0 "Item", 1 ---, 2 *"Ticked", 3 !"Disabled", 4 #"Title", 5 "Sub" > [...]].
std::string DescribeMenu(const platform::Menu* menu);
// A menu pick: item indexes separated by "/" ("4", "1/2"); none when malformed.
std::optional<std::vector<int>> MenuPath(const std::string& text);
std::string MenuPathText(const std::vector<int>& path);
// Why the path names no item that can be chosen, or empty when it does.
std::string MenuPathProblem(const platform::Menu* menu, const std::vector<int>& path);

// A file panel as shown: open|save, its file types, folder and proposed name.
std::string DescribeFilePanel(const platform::FilePanel& panel);
// A message box as shown: its texts and buttons.
std::string DescribeAlert(const platform::Alert& alert);

}  // namespace hostprogram
