/*
 * Keeps each item's children as owned pointers in append order. Child looks one level down; find
 * searches depth-first, this item before its children, and returns the first match.
 */
#include "platform/framework/MenuItem.h"

void MenuItem::Append(std::unique_ptr<MenuItem> child) { children_.push_back(std::move(child)); }

MenuItem* MenuItem::Child(const std::string& name) {
    for (auto& child : children_) {
        if (child->Name() == name) return child.get();
    }
    return nullptr;
}

MenuItem* MenuItem::find(const std::string& name) {
    if (name_ == name) return this;
    for (auto& child : children_) {
        if (MenuItem* found = child->find(name)) return found;
    }
    return nullptr;
}
