#pragma once

#include "Storage/MemoryStore.h"
#include "Support/Time.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesperline::PendingDeletions {

// A deletion of moments the user confirmed is remembered in the memory itself until it is done, so
// that one cut short (the app killed, the computer off) is finished at the next start instead of
// leaving the moments there without a word.

// Remembers, durably, that the moments from `from` (included) to `to` (excluded) are to be deleted.
// Call it outside a transaction, before the deletion.
void remember(ostrel::MemoryStore& store, ostrel::Time from, ostrel::Time to);

// Deletes the moments of the range and forgets it, in one transaction.
ostrel::MemoryStore::DeletionResult deleteRange(ostrel::MemoryStore& store, ostrel::Time from,
                                                ostrel::Time to);

// Remembers, durably, that the moments `ids` are to be deleted. Call it outside a transaction,
// before the deletion.
void remember(ostrel::MemoryStore& store, const std::vector<std::int64_t>& ids);

// Deletes the moments and forgets them, in one transaction.
ostrel::MemoryStore::DeletionResult deleteMoments(ostrel::MemoryStore& store,
                                                  const std::vector<std::int64_t>& ids);

// Carries out every remembered deletion; returns how many there were.
std::size_t finish(ostrel::MemoryStore& store);

} // namespace vesperline::PendingDeletions
