#pragma once
// How loosely query words match keywords, by the SEARCH_LEVEL setting:
//   0, 1  whole keywords only
//   2     also keywords that begin with the word (any other value counts as 2)
//   3     also keywords that contain it

struct TSearchLevel {
    bool prefixMatch = true;
    bool totalSearch = false;
};

constexpr TSearchLevel SearchLevelModes(int level) {
    switch (level) {
        case 0:
        case 1:
            return {false, false};
        case 3:
            return {true, true};
        default:
            return {true, false};
    }
}
