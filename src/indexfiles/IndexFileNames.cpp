/*
 * Derives an index file's block-table name by replacing its last character with 'Y'.
 */
#include "indexfiles/IndexFileNames.h"

std::string BlockTableName(std::string_view fileName) {
    std::string name(fileName.substr(0, fileName.empty() ? 0 : fileName.size() - 1));
    name += 'Y';
    return name;
}
