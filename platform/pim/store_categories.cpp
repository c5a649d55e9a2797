// The category list of the calendar store.
#include "platform/pim/store_internal.h"

// --- Categories -------------------------------------------------------------------

// Characters (code points) of a UTF-8 string.
static size_t Utf8Length(const std::string &text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> PimSplitCategories(const std::string &joined)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos <= joined.size()) {
        size_t comma = joined.find(',', pos);
        if (comma == std::string::npos)
            comma = joined.size();
        size_t a = pos, b = comma;
        while (a < b && (joined[a] == ' ' || joined[a] == '\t'))
            a++;
        while (b > a && (joined[b - 1] == ' ' || joined[b - 1] == '\t'))
            b--;
        if (b > a)
            names.push_back(joined.substr(a, b - a));
        pos = comma + 1;
    }
    return names;
}

PimStatus PimStoreListCategories(PimStore *s, std::vector<PimCategory> *out)
{
    out->clear();
    Stmt st(s, STMT_CATEGORY_LIST);
    if (!st.ok())
        return SqlFail(s, st.rc(), "list categories");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW)
        out->push_back({st.ColInt(0), st.ColText(1)});
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "list categories");
}

// The number of a category by name, 0 when there is none.
static PimStatus FindCategory(PimStore *s, const std::string &name, int64_t *number)
{
    Stmt st(s, STMT_CATEGORY_FIND);
    if (!st.ok())
        return SqlFail(s, st.rc(), "find a category");
    st.Text(1, name);
    const int rc = st.Step();
    *number = rc == SQLITE_ROW ? st.ColInt(0) : 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "find a category");
}

PimStatus PimStoreAddCategory(PimStore *s, const std::string &name, int64_t *number)
{
    int64_t dummy;
    if (!number)
        number = &dummy;
    if (name.empty() || Utf8Length(name) > PIM_CATEGORY_NAME_MAX || name.find(',') != std::string::npos)
        return Fail(s, PIM_INVALID, "a category name must have 1 to 99 characters and no comma");
    return InTransaction(s, [&] {
        PimStatus status = FindCategory(s, name, number);
        if (status != PIM_OK)
            return status;
        if (*number != 0)
            return Fail(s, PIM_EXISTS, "the category " + name + " exists already");
        Stmt st(s, STMT_CATEGORY_ADD);
        st.Text(1, name);
        status = RunDone(s, st, "add a category");
        if (status == PIM_OK)
            *number = sqlite3_last_insert_rowid(s->db);
        return status;
    });
}

PimStatus PimStoreEnsureCategories(PimStore *s, const std::string &joined)
{
    for (const std::string &name : PimSplitCategories(joined)) {
        if (Utf8Length(name) > PIM_CATEGORY_NAME_MAX)
            continue;
        int64_t number;
        PimStatus status = FindCategory(s, name, &number);
        if (status == PIM_OK && number == 0)
            status = PimStoreAddCategory(s, name, &number);
        if (status != PIM_OK && status != PIM_EXISTS)
            return status;
    }
    return PIM_OK;
}
