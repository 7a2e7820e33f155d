#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Color.h"
#include "platform/services/Files.h"

class Window;
class Listbox;
class PopupMenu;

// The settings store: an ordered list of named text values, loaded from one
// small file of its own and rewritten whole on request. Typed reads take a
// default from the caller; names and the "true" test compare whole texts,
// letter case included.
//
// Element 0 of both lists is an empty placeholder that is never read or
// written; entries live at positions 1 to n, in the order they arrived.
//
// When the settings folder or file cannot be had, or the file is not a regular
// file of sane size, the store runs on with what it has in memory (so every
// read gives its default), saves nothing and leaves whatever is at the path
// untouched; it says so once on standard error. A read-only settings file is
// read and never rewritten, and the store says so once. A rewrite that fails
// leaves the old file whole. Opening removes the temporary files that a
// rewrite cut short by a kill left beside the file.
class PreferencesItem {
public:
    // A store on the files service of the running application.
    PreferencesItem();
    // A store on the given files service.
    explicit PreferencesItem(FileService& files);

    // --- fields ---
    std::optional<std::string> prefFile;  // absolute path; absent until opened, or when it cannot be had
    std::vector<std::string> prefItems;
    std::vector<std::string> prefNames;
    bool invisible = false;
    std::string MacType;
    std::string MacCreator;
    std::optional<std::string> applicationSupportPrefFolder;

    // --- opening and rewriting ---
    // Opens the store on the file `name` in the application's own folder of the
    // application-data folder, creating folder and file when missing.
    void initApplicationSupportPrefFile(const std::string& name);
    // Opens the store on the file `name` in the preferences folder, between the
    // creation and removal of the marker file `name`.lock.
    void InitPrefFile(const std::string& name);
    // Replaces the file's content with the records of every named entry, in one
    // step, keeping the codes and hidden flag found at opening.
    void WritePrefFile();

    // --- text, numbers, Booleans ---
    std::string GetPrefString(const std::string& name, const std::string& defaultValue) const;
    void SetPrefString(const std::string& name, const std::string& value);
    std::int32_t GetPrefNumber(const std::string& name, std::int32_t defaultValue) const;
    void SetPrefNumber(const std::string& name, std::int32_t value);
    bool GetPrefBoolean(const std::string& name, bool defaultValue) const;
    void SetPrefBoolean(const std::string& name, bool value);
    // Removes every entry of that name.
    void DeletePref(const std::string& name);

    // --- further kinds ---
    Color GetPrefColor(const std::string& name, const Color& defaultValue) const;
    void SetPrefColor(const std::string& name, const Color& value);
    double GetPrefDouble(const std::string& name, double defaultValue) const;
    void SetPrefDouble(const std::string& name, double value);
    // Absolute paths; none for an empty stored text. Setting none removes the entry.
    std::optional<std::string> getPrefFolderItem(const std::string& name,
                                                 const std::optional<std::string>& defaultValue) const;
    void SetPrefFolderItem(const std::string& name, const std::optional<std::string>& item);

    // --- windows and controls ---
    void GetPrefWindow(const std::string& name, Window& window) const;
    // Setting no window removes the entry.
    void SetPrefWindow(const std::string& name, const Window* window);
    // Appends the stored rows after any present ones.
    void GetPrefListbox(const std::string& name, Listbox& listbox) const;
    void SetPrefListbox(const std::string& name, const Listbox& listbox);
    // Appends the stored rows after any present ones.
    void GetPrefPopupmenu(const std::string& name, PopupMenu& popup) const;
    void SetPrefPopupMenu(const std::string& name, const PopupMenu& popup);

    // --- the scrambler: one byte per byte, undone exactly by decode ---
    static std::string encode(const std::string& text);
    static std::string decode(const std::string& text);

private:
    // Text read as a number: its leading decimal number, 0 for none, a fraction
    // cut off toward zero, a value outside 32 bits taken as the nearest inside.
    static std::int32_t numberOf(const std::string& text);
    // Field `number` (from 1) of a text of numbers joined by ",", read as a number.
    static std::int32_t fieldOf(const std::string& text, int number);
    // Position of the first entry of that name, 0 when there is none.
    std::size_t find(const std::string& name) const;
    // The count of rows stored under `key`, the default when absent. Each
    // stored row has `entriesPerRow` entries of its own, so a count beyond
    // what the store holds is damaged and is cut to that; a negative one is 0.
    // So a damaged count can neither loop for ever nor fill memory.
    int storedCount(const std::string& key, int defaultValue, int entriesPerRow = 1) const;
    // Opening from a settings file path on: create when missing, take the
    // codes, read and append the records. Gives up (runs on without a file)
    // when the file cannot be had.
    void openFile(const std::string& path);
    // Drops the file (nothing will be saved) and says why, once.
    void runWithoutFile(const std::string& why);
    void reportOnce(const std::string& message);

    FileService& files_;
    bool reported_ = false;
    bool readOnly_ = false;  // the user made the file read-only: never rewritten
};
