/*
 * Menus are kept as item lists addressed by 1-based position and reached through a process-wide
 * handle. NewMenu gives a menu its handle and enters it in a static registry that fromHandle
 * reads. The destructor removes the entry, so a handle never outlives its menu. Item accessors go
 * through validPosition, which turns position p into index p-1.
 */
#include "platform/framework/MenuMBS.h"

#include <map>

namespace {

// Live menus by handle. Handles are never reused, so a stale one finds nothing.
std::map<std::intptr_t, const MenuMBS*>& registry() {
    static std::map<std::intptr_t, const MenuMBS*> menus;
    return menus;
}

// Counts up from 1, so 0, the value of an unassigned handle, is never issued.
std::intptr_t nextHandle() {
    static std::intptr_t last = 0;
    return ++last;
}

}  // namespace

MenuMBS::MenuMBS() = default;

MenuMBS::~MenuMBS() {
    if (handle_ != 0) registry().erase(handle_);
}

bool MenuMBS::NewMenu(int id, const std::string& title) {
    id_ = id;
    title_ = title;
    // Only the first call takes a handle; a later call renames the menu and keeps its handle and
    // items.
    if (handle_ == 0) {
        handle_ = nextHandle();
        registry()[handle_] = this;
    }
    return true;
}

void MenuMBS::AppendItem(const std::string& text) { items_.push_back(Item{text, 0, 0, false}); }

std::int32_t MenuMBS::CommandID(int position) const {
    return validPosition(position) ? items_[static_cast<std::size_t>(position - 1)].commandID : 0;
}

void MenuMBS::setCommandID(int position, std::int32_t code) {
    if (validPosition(position)) items_[static_cast<std::size_t>(position - 1)].commandID = code;
}

int MenuMBS::Mark(int position) const {
    return validPosition(position) ? items_[static_cast<std::size_t>(position - 1)].mark : 0;
}

void MenuMBS::setMark(int position, int markCharacter) {
    if (validPosition(position)) items_[static_cast<std::size_t>(position - 1)].mark = markCharacter;
}

bool MenuMBS::markable(int position) const {
    return validPosition(position) && items_[static_cast<std::size_t>(position - 1)].markable;
}

void MenuMBS::setMarkable(int position, bool markable) {
    if (validPosition(position)) items_[static_cast<std::size_t>(position - 1)].markable = markable;
}

std::intptr_t MenuMBS::Handle() const { return handle_; }

bool MenuMBS::validPosition(int position) const {
    return position >= 1 && static_cast<std::size_t>(position) <= items_.size();
}

const MenuMBS* MenuMBS::fromHandle(std::intptr_t handle) {
    auto found = registry().find(handle);
    return found == registry().end() ? nullptr : found->second;
}

// Packs the first four bytes big-endian, pads a short text with zero bytes at the low end and
// ignores bytes past four: "ab" gives 0x61620000. A first byte of 0x80 or more gives a negative
// result.
std::int32_t OSTypeFromStringMBS(const std::string& text) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        auto byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
        code = (code << 8) | byte;
    }
    return static_cast<std::int32_t>(code);
}
