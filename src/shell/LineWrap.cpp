#include "shell/LineWrap.h"

std::vector<std::string_view> WrapLine(std::string_view line, std::size_t width) {
    if (width == 0) width = 1;
    std::vector<std::string_view> rows;
    while (line.size() > width) {
        // A blank within the row, or just after it, ends the row there.
        const std::size_t blank = line.rfind(' ', width);
        if (blank != std::string_view::npos && blank > 0) {
            rows.push_back(line.substr(0, blank));
            line.remove_prefix(blank + 1);
        } else {
            rows.push_back(line.substr(0, width));
            line.remove_prefix(width);
        }
    }
    rows.push_back(line);
    return rows;
}
