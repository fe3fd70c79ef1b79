/*
 * Places the endpoint in a Steprig subfolder, mode 0700, of a TempFolder that the endpoint owns
 * for its whole life.
 */
#include "TestEndpoint.h"

#include "TempFolder.h"

#include <sys/stat.h>

namespace steprig::test {

struct TestEndpoint::Folder {
    TempFolder temp;
};

TestEndpoint::TestEndpoint() : m_folder(std::make_unique<Folder>()) {
    m_where = m_folder->temp.Path("Steprig");
    mkdir(m_where.c_str(), 0700);
}

TestEndpoint::~TestEndpoint() = default;

} // namespace steprig::test
