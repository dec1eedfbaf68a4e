/*
 * Maps the field-9 name of hits to the index snapshot they came from. At most kMaxHeld snapshots
 * are held open; the rest are opened again by path on Find and count only while their identity
 * still matches.
 */
#include "query/HitIndexes.h"

#include <exception>

void THitIndexes::Add(const std::string& hitName,
                      const std::shared_ptr<const TIndexSnapshot>& snapshot) {
    const auto [it, inserted] = entries_.try_emplace(hitName);
    TEntry& entry = it->second;
    // On a second Add for a name, the same identity changes nothing. Another identity marks the
    // name ambiguous for good and gives back its held slot, so Find returns null for it.
    if (!inserted) {
        if (entry.identity != snapshot->Identity()) {
            entry.ambiguous = true;
            if (entry.held) --held_;
            entry.held.reset();
        }
        return;
    }
    entry.path = snapshot->Path();
    entry.identity = snapshot->Identity();
    if (held_ < kMaxHeld) {
        entry.held = snapshot;
        ++held_;
    }
}

std::shared_ptr<const TIndexSnapshot> THitIndexes::Find(std::string_view hitName) const {
    const auto it = entries_.find(hitName);
    if (it == entries_.end() || it->second.ambiguous) return nullptr;
    const TEntry& entry = it->second;
    if (entry.held) return entry.held;
    try {
        auto reopened = std::make_shared<const TIndexSnapshot>(entry.path);
        if (reopened->Identity() == entry.identity) return reopened;
    } catch (const std::exception&) {
        // Gone since: no snapshot.
    }
    return nullptr;
}
