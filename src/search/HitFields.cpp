/*
 * Reads one numbered field of a hit line through GetPipeItem.
 */
#include "search/HitFields.h"

#include "text/PipeList.h"

std::string THitFields::Field(int n) const {
    return GetPipeItem(fields_, n);
}
