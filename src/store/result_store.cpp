#include "store/result_store.h"

#include <filesystem>
#include <sqlite3.h>

#include "store/store_schema.h"

struct CResultStore::Impl {
    sqlite3* db = nullptr;
};

CResultStore::CResultStore()
    : m_impl(std::make_unique<Impl>())
{
}

CResultStore::~CResultStore()
{
    Close();
}

bool CResultStore::Open(const std::string& path)
{
    m_path = path;
    return Fail("not yet");
}

void CResultStore::Close() { }

bool CResultStore::IsOpen() const
{
    return m_impl->db != nullptr;
}

const std::string& CResultStore::Path() const
{
    return m_path;
}

const std::string& CResultStore::Problem() const
{
    return m_problem;
}

bool CResultStore::BeginRun(StoreRun&, const std::vector<StoreChannel>&)
{
    return Fail("not yet");
}

bool CResultStore::AppendRow(const StoreRow&)
{
    return Fail("not yet");
}

bool CResultStore::AppendRows(const std::vector<StoreRow>&)
{
    return Fail("not yet");
}

bool CResultStore::EndRun(RunEnd, const std::string&)
{
    return Fail("not yet");
}

int64_t CResultStore::RunId() const
{
    return 0;
}

int CResultStore::TimesMeasured(const std::string&, const std::string&)
{
    return -1;
}

sqlite3* CResultStore::Handle()
{
    return m_impl->db;
}

bool CResultStore::Fail(const std::string& cause)
{
    m_problem = m_path + ": " + cause;
    return false;
}

bool CResultStore::FailSql(const char* what)
{
    return Fail(what);
}

bool CResultStore::InsertRow(const StoreRow&)
{
    return false;
}

std::string DefaultStorePath(const std::string& dataFolder)
{
    return (std::filesystem::path(dataFolder) / "results.sqlite").generic_string();
}
