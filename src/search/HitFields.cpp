#include "search/HitFields.h"

#include "query/PipeList.h"

std::string THitFields::Field(int n) const {
    return GetPipeItem(fields_, n);
}
