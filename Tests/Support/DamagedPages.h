#pragma once

#include "Storage/SQLValue.h"
#include "Storage/SQLiteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Overwrites the first page of `table` (its root, which every read of it goes through) in the
// database file with bytes no page of SQLite's holds, as a failing disk leaves them. Checkpoint the
// file first, so that no newer copy of the page waits in its log. Returns the page's number.
inline std::int64_t damageFirstPage(const std::filesystem::path& databaseFile, const std::string& table) {
    std::int64_t pageSize = 0;
    std::int64_t page = 0;
    {
        ostrel::SQLiteDatabase db(databaseFile.string(), true);
        pageSize = db.scalarInt("PRAGMA page_size").value_or(4096);
        page =
            db.scalarInt("SELECT rootpage FROM sqlite_master WHERE name = ?", {ostrel::SQLValue::text(table)})
                .value_or(0);
    }
    if (page > 1) {
        std::fstream file(databaseFile, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * pageSize);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    return page;
}

// Overwrites the page that `selectPage` finds (its page number and cell count, from the dbstat table
// of the database, bound to the table's name) with bytes no page of SQLite's holds. Checkpoint the
// file first. Returns how many rows the page held.
inline std::int64_t damagePageFound(const std::filesystem::path& databaseFile, const std::string& table,
                                    const std::string& selectPage,
                                    std::vector<ostrel::SQLValue> values = {}) {
    std::int64_t pageSize = 0;
    std::int64_t page = 0;
    std::int64_t rows = 0;
    {
        ostrel::SQLiteDatabase db(databaseFile.string(), true);
        pageSize = db.scalarInt("PRAGMA page_size").value_or(4096);
        values.insert(values.begin(), ostrel::SQLValue::text(table));
        db.readRows(selectPage, values, false, [&](const ostrel::SQLRow& row) {
            page = row.int64(0);
            rows = row.int64(1);
            return false;
        });
    }
    if (page > 1) {
        std::fstream file(databaseFile, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * pageSize);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    return page > 1 ? rows : 0;
}

// Overwrites the `ordinal`-th leaf page (counted from 0, in page order) of `table` with bytes no page
// of SQLite's holds, leaving its root and every other page readable. Checkpoint the file first.
// Returns how many rows the page held.
inline std::int64_t damageLeafPage(const std::filesystem::path& databaseFile, const std::string& table,
                                   std::int64_t ordinal) {
    return damagePageFound(databaseFile, table,
                           "SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY "
                           "pageno LIMIT 1 OFFSET ?",
                           {ostrel::SQLValue::integer(ordinal)});
}

// Overwrites the last leaf page of `table` in row order: the one every new row is written to. Checkpoint
// the file first. Returns how many rows the page held.
inline std::int64_t damageLastLeafPage(const std::filesystem::path& databaseFile, const std::string& table) {
    return damagePageFound(
        databaseFile, table,
        "SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path "
        "DESC LIMIT 1");
}

} // namespace testsupport
