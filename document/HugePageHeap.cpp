#include "HugePageHeap.h"

#include <cstdlib>
#include <limits.h>
#include <unistd.h>

namespace {

constexpr const char* Tunables = "GLIBC_TUNABLES";
constexpr const char* Restarted = "BRENNIC_HEAP_RESTARTED";

}  // namespace

void restartWithHugePageHeap(char** argv)
{
    if (argv == nullptr || argv[0] == nullptr) return;
    if (std::getenv(Tunables) != nullptr || std::getenv(Restarted) != nullptr) return;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    if (setenv(Tunables, "glibc.malloc.hugetlb=1", 0) != 0) return;
    setenv(Restarted, "1", 1);
    execv(self, argv);
    // Still here: the program goes on with the heap it has, and its environment as it was.
    unsetenv(Tunables);
    unsetenv(Restarted);
}
