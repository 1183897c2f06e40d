// Preloaded (LD_PRELOAD) into the panel program by tst_startrace. Qt
// registers a type's converter (a list's or a pair's) only after asking
// whether one exists; two threads that ask around the same moment both hear
// "no", both register, and Qt logs "Type conversion already registered".
// On a panel that happens now and then. Here the first "no" for each pair of
// types is held back for a while before it is answered, so two threads that
// register the same converter during start-up overlap on every run.
//
// Calls from Qt's other libraries and from the program reach this
// definition; it forwards to QtCore's own. Nothing of Qt is linked in: the
// fake platform programs that the panel starts inherit the preload.

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <set>
#include <utility>

class QMetaType
{
public:
    static bool hasRegisteredConverterFunction(int fromTypeId, int toTypeId);
};

namespace {

constexpr useconds_t kHoldUs = 300 * 1000;

using Lookup = bool (*)(int, int);

Lookup qtLookup()
{
    static const Lookup lookup = reinterpret_cast<Lookup>(
        dlsym(RTLD_NEXT, "_ZN9QMetaType30hasRegisteredConverterFunctionEii"));
    return lookup;
}

// True the first time a pair is asked about.
bool firstAsked(int from, int to)
{
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static std::set<std::pair<int, int>> *asked = new std::set<std::pair<int, int>>;
    pthread_mutex_lock(&lock);
    const bool first = asked->insert({from, to}).second;
    pthread_mutex_unlock(&lock);
    return first;
}

} // namespace

bool QMetaType::hasRegisteredConverterFunction(int fromTypeId, int toTypeId)
{
    const bool registered = qtLookup()(fromTypeId, toTypeId);
    if (!registered && firstAsked(fromTypeId, toTypeId))
        usleep(kHoldUs);
    return registered;
}
