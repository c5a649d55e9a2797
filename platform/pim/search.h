// Finding appointments by their text. The store keeps a folded copy of
// each appointment's subject, location, notes and categories (and those of
// its changed occurrences) in an index that every change updates in its
// own transaction; a query is folded the same way (see search_fold.h), so
// ﾃｽﾄ finds テスト and MEETING finds Meeting.
#pragma once

#include <string>
#include <vector>

#include "platform/pim/store.h"

enum PimSearchOrder {
    PIM_SEARCH_NEWEST_FIRST,  // latest start first
    PIM_SEARCH_BY_DATE        // earliest start first
};

// The appointments whose texts hold query, in the order asked (ties by
// id), at most limit of them (0: all). A single appointment is its one
// occurrence; a series counts once, as its first occurrence on or after
// today's 00:00 (today: the local day of now), or its last one when none
// is left, with a changed occurrence's own fields. recurring tells a
// series. A query that folds to nothing (blank) finds nothing. *out is
// replaced; *total (may be null) receives the number found before the
// limit. Queries of one or two characters are answered too, by looking
// through every folded text instead of the index: the store holds them in
// memory from the first such search on (about 100 bytes an appointment),
// read again after any change.
PimStatus PimStoreSearch(PimStore *store, const std::string &query, PimSearchOrder order, size_t limit,
                         PimTime now, std::vector<PimOccurrence> *out, size_t *total = nullptr);

// Reads now what searches of one or two characters look through, so that
// the first of them does not wait for it (a search screen calls this as
// it opens). PIM_OK, or the failure with its message.
PimStatus PimStoreSearchPrepare(PimStore *store);

// For a change of many appointments in one transaction (an import): the
// search rows of the appointments changed from here on are rewritten when
// the innermost transaction open now commits, in two statements, rather
// than each with its change (the index writes out what it holds at every
// statement, which made an import's time grow with the index's). Only
// inside a transaction; searches before that commit miss those changes.
PimStatus PimStoreHoldBackSearch(PimStore *store);
