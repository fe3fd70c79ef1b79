// Prints the wire's method table as JSON, for the Python module's tests to
// compare with what the module sends.
#include "script/Methods.h"

#include <cstdio>

int main() {
    std::fputs(steprig::MethodTableJson().c_str(), stdout);
    return 0;
}
