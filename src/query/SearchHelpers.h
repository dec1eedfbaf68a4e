#pragma once
// Threads that help a search through its index directories: in the whole
// process never more than one fewer than the processors, shared by every search
// running at once. A search takes what is free when it starts and gives it back
// when it ends; with none free it searches alone.

#include <cstddef>

class TSearchHelpers {
  public:
    // Takes up to `wanted` helpers.
    explicit TSearchHelpers(std::size_t wanted);
    ~TSearchHelpers();
    TSearchHelpers(const TSearchHelpers&) = delete;
    TSearchHelpers& operator=(const TSearchHelpers&) = delete;

    std::size_t Count() const { return count_; }

  private:
    std::size_t count_ = 0;
};
