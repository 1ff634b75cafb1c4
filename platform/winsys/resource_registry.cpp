// Registered resource sets, one per instance handle.
#include <strings.h>
#include <cstring>
#include <vector>

#include "platform/api/resource_api.h"

namespace platform {
namespace {

std::vector<const ResourceSet*>& Instances() {
    static std::vector<const ResourceSet*> instances;
    return instances;
}

bool SameName(LPCSTR a, LPCSTR b) {
    return a && b && strcasecmp(a, b) == 0;
}

}  // namespace

HINSTANCE RegisterInstance(const ResourceSet* resources) {
    auto& instances = Instances();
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
    return instances[instance - 1];
}

const MenuTemplate* FindMenu(HINSTANCE instance, LPCSTR name) {
    const ResourceSet* set = InstanceResources(instance);
    for (int16_t i = 0; set && i < set->menuCount; ++i) {
        if (SameName(set->menus[i].name, name)) {
            return &set->menus[i];
        }
    }
    return nullptr;
}

const DialogTemplate* FindDialog(HINSTANCE instance, LPCSTR name) {
    const ResourceSet* set = InstanceResources(instance);
    for (int16_t i = 0; set && i < set->dialogCount; ++i) {
        if (SameName(set->dialogs[i].name, name)) {
            return &set->dialogs[i];
        }
    }
    return nullptr;
}

const StringEntry* FindString(HINSTANCE instance, UINT id) {
    const ResourceSet* set = InstanceResources(instance);
    for (int16_t i = 0; set && i < set->stringCount; ++i) {
        if (set->strings[i].id == id) {
            return &set->strings[i];
        }
    }
    return nullptr;
}

const IconTemplate* FindIcon(HINSTANCE instance, LPCSTR name) {
    const ResourceSet* set = InstanceResources(instance);
    for (int16_t i = 0; set && i < set->iconCount; ++i) {
        if (SameName(set->icons[i].name, name)) {
            return &set->icons[i];
        }
    }
    return nullptr;
}

}  // namespace platform
