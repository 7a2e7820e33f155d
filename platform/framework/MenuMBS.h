#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A menu as data, handed to the icon menu by its handle. Positions count from 1;
// positions outside the items read as 0 and are not written. The handle is 0
// until NewMenu and stays valid while the MenuMBS lives.
class MenuMBS {
public:
    struct Item {
        std::string text;
        std::int32_t commandID = 0;
        int mark = 0;
        // The item is one of the choices the mark moves among, so that a view
        // may show it as a choice (marked or not) and the others as commands.
        bool markable = false;
        bool separator() const { return text == "-"; }
    };

    MenuMBS();
    ~MenuMBS();
    MenuMBS(const MenuMBS&) = delete;
    MenuMBS& operator=(const MenuMBS&) = delete;

    bool NewMenu(int id, const std::string& title);
    void AppendItem(const std::string& text);
    std::int32_t CommandID(int position) const;
    void setCommandID(int position, std::int32_t code);
    int Mark(int position) const;
    void setMark(int position, int markCharacter);
    bool markable(int position) const;
    void setMarkable(int position, bool markable);
    std::intptr_t Handle() const;

    int id() const { return id_; }
    const std::string& title() const { return title_; }
    const std::vector<Item>& items() const { return items_; }
    // The live menu with that handle; nullptr for an unknown or released one.
    static const MenuMBS* fromHandle(std::intptr_t handle);

    // Mark character of the diamond mark.
    static constexpr int kDiamondMark = 19;

private:
    bool validPosition(int position) const;
    int id_ = 0;
    std::string title_;
    std::intptr_t handle_ = 0;  // 0 until NewMenu
    std::vector<Item> items_;
};

// The four-character code of a four-character text, first character in the
// most significant byte.
std::int32_t OSTypeFromStringMBS(const std::string& text);
