// Registered resource sets, one per instance handle.
#include <strings.h>
#include <cstring>
#include <vector>

#include "platform/api/resource_api.h"

namespace platform {
namespace {

// Keeps the registered resource sets in one process-wide list and finds menus, dialogs, strings
// and icons in them. A handle is the set's position in the list plus one, so 0 can mean no
// instance and the list only grows; taking an entry out would shift later handles. Lookups turn
// the handle into a set with InstanceResources and then scan one of its arrays from the front.
// Only pointers are kept and returned, so a set must stay alive as long as its handle or results
// are used.
std::vector<const ResourceSet*>& Instances() {
    static std::vector<const ResourceSet*> instances;
    return instances;
}

// A null on either side matches nothing, so an entry without a name is passed over and strcasecmp
// gets two real strings.
bool SameName(LPCSTR a, LPCSTR b) {
    return a && b && strcasecmp(a, b) == 0;
}

// The first of the `count` entries that `matches`, or nullptr.
template <typename Entry, typename Match>
const Entry* FindEntry(const Entry* entries, int16_t count, Match matches) {
    for (int16_t i = 0; i < count; ++i) {
        if (matches(entries[i])) {
            return &entries[i];
        }
    }
    return nullptr;
}

// The first entry named `name` in any case.
template <typename Entry>
const Entry* FindNamed(const Entry* entries, int16_t count, LPCSTR name) {
    return FindEntry(entries, count,
                     [name](const Entry& entry) { return SameName(entry.name, name); });
}

}  // namespace

HINSTANCE RegisterInstance(const ResourceSet* resources) {
    auto& instances = Instances();
    // Registering the same set again gives its old handle: with A and B in the list, B answers 2.
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i] == resources) {
            return static_cast<HINSTANCE>(i + 1);
        }
    }
    instances.push_back(resources);
    return static_cast<HINSTANCE>(instances.size());
}

const ResourceSet* InstanceResources(HINSTANCE instance) {
    auto& instances = Instances();
    if (instance == 0 || instance > instances.size()) {
        return nullptr;
    }
    // Handles run from 1 to the list's size, hence the step back by one.
    return instances[instance - 1];
}

const MenuTemplate* FindMenu(HINSTANCE instance, LPCSTR name) {
    const ResourceSet* set = InstanceResources(instance);
    return set ? FindNamed(set->menus, set->menuCount, name) : nullptr;
}

const DialogTemplate* FindDialog(HINSTANCE instance, LPCSTR name) {
    const ResourceSet* set = InstanceResources(instance);
    return set ? FindNamed(set->dialogs, set->dialogCount, name) : nullptr;
}

const StringEntry* FindString(HINSTANCE instance, UINT id) {
    const ResourceSet* set = InstanceResources(instance);
    if (!set) {
        return nullptr;
    }
    return FindEntry(set->strings, set->stringCount,
                     [id](const StringEntry& entry) { return entry.id == id; });
}

const IconTemplate* FindIcon(HINSTANCE instance, LPCSTR name) {
    const ResourceSet* set = InstanceResources(instance);
    return set ? FindNamed(set->icons, set->iconCount, name) : nullptr;
}

}  // namespace platform
