/*
 * Keeps settings as two parallel lists of names and text values, stored in a file as alternating
 * name and value records, each scrambled byte by byte and ended by a separator byte. Opening finds
 * or creates the file, splits it on the separator and appends the decoded pairs after the
 * placeholder at position 0; WritePrefFile rebuilds the whole file from the lists. Every typed
 * getter and setter converts its value to text and goes through GetPrefString or SetPrefString.
 * When the file cannot be had, prefFile stays absent and rewrites do nothing; all messages share
 * one flag, so at most one reaches standard error.
 */
#include "settings/PreferencesItem.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>

#include "platform/framework/Application.h"
#include "platform/framework/Text.h"

namespace {

constexpr char kSeparator = 13;

// Every byte moves up by 14, wrapping modulo 256. Bytes 0 to 127 land on 14 to
// 141, and the only byte that lands on the separator 13 is 0xFF, which never
// occurs in UTF-8 text (nor does 0xC0, 0xC1 or 0xF5 to 0xFE). So names and
// values, which are UTF-8, never contain the separator once scrambled, and a
// character above 127 keeps its bytes through any number of rewrites. The
// shift is a bijection on bytes, so decode undoes encode for all 256 values.
constexpr unsigned kShift = 14;
constexpr unsigned char kSplitsRecords = 0xFF;  // scrambles to the separator

// Adds `by` to each byte and keeps the low eight bits; for example 'A' (65) shifted by 14 gives
// 79, and 79 shifted by 242 gives 321 & 255 = 65 again.
std::string shifted(const std::string& text, unsigned by) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>((static_cast<unsigned char>(text[i]) + by) & 0xFFu);
    return out;
}

// A byte that would scramble to the separator cannot be stored without
// splitting the file's records; it is written as "?" instead (it can only come
// from text that is not UTF-8).
std::string recordOf(const std::string& text) {
    std::string safe = text;
    for (char& c : safe)
        if (static_cast<unsigned char>(c) == kSplitsRecords)
            c = '?';
    return PreferencesItem::encode(safe) + kSeparator;
}

std::string colorText(const Color& color) {
    return Str(color.red) + "," + Str(color.green) + "," + Str(color.blue);
}

// The shortest text that reads back as the same double.
std::string doubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string childOf(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace

PreferencesItem::PreferencesItem() : PreferencesItem(Application::current().platform().files) {}

// The one empty element in each list is the placeholder at position 0 that lets find answer 0 for
// "none". files_ is a reference, so the service must outlive the store.
PreferencesItem::PreferencesItem(FileService& files) : prefItems(1), prefNames(1), files_(files) {}

std::int32_t PreferencesItem::numberOf(const std::string& text) { return Int32Of(Val(text)); }

std::int32_t PreferencesItem::fieldOf(const std::string& text, int number) {
    return numberOf(NthField(text, ",", number));
}

std::string PreferencesItem::encode(const std::string& text) { return shifted(text, kShift); }

// 242 plus the 14 of encode is 256, which the mask in shifted wraps to 0, so each byte returns to
// its own value.
std::string PreferencesItem::decode(const std::string& text) { return shifted(text, 256 - kShift); }

void PreferencesItem::initApplicationSupportPrefFile(const std::string& name) {
    const std::string folder = childOf(files_.applicationDataFolder(), files_.displayName());
    files_.createFolder(folder);
    // The result of createFolder is not checked; isFolder decides, which accepts a folder just
    // made as well as one that was already there.
    if (files_.isFolder(folder))
        applicationSupportPrefFolder = folder;
    if (!applicationSupportPrefFolder) {
        runWithoutFile("the settings folder " + folder + " cannot be created");
        return;
    }
    openFile(childOf(*applicationSupportPrefFolder, name));
}

void PreferencesItem::InitPrefFile(const std::string& name) {
    const std::string folder = files_.preferencesFolder();
    const std::string marker = childOf(folder, name + ".lock");
    if (!files_.createEmptyFile(marker, FileCodes{})) {
        runWithoutFile("the file " + marker + " cannot be created");
        return;
    }
    openFile(childOf(folder, name));
    // Runs whether openFile loaded the file or gave up, so the marker is removed in both cases.
    files_.remove(marker);
}

void PreferencesItem::openFile(const std::string& path) {
    files_.removeLeftovers(path);
    // Only a missing file is created, with type "pref", no creator and not hidden; its codes are
    // then read back below like those of any existing file.
    if (!files_.exists(path) && !files_.createEmptyFile(path, FileCodes{"pref", "", false})) {
        runWithoutFile("the settings file " + path + " cannot be created");
        return;
    }
    // Whatever else lies at the path stays untouched.
    if (const std::string why = files_.unreadableBecause(path); !why.empty()) {
        runWithoutFile("the settings file " + path + " " + why);
        return;
    }
    const FileCodes codes = files_.codes(path);
    const std::optional<std::string> content = files_.readAll(path);
    if (!content) {
        runWithoutFile("the settings file " + path + " cannot be read");
        return;
    }
    prefFile = path;
    MacType = codes.type;
    MacCreator = codes.creator;
    invisible = codes.hidden;

    // Splitting gives one field more than there are separators. A file written by WritePrefFile
    // ends with a separator, so "n S v S", with S the separator, gives "n", "v" and a trailing
    // empty field.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = content->find(kSeparator, start)) != std::string::npos; start = end + 1)
        fields.push_back(content->substr(start, end - start));
    fields.push_back(content->substr(start));
    // Fields pair up as name then value. The trailing empty field becomes an entry with an empty
    // name and value, which WritePrefFile skips; an odd count gives the last name an empty value.
    // Entries are appended, so find returns the first of any duplicate names.
    for (std::size_t k = 0; k < fields.size(); k += 2) {
        prefNames.push_back(decode(fields[k]));
        prefItems.push_back(k + 1 < fields.size() ? decode(fields[k + 1]) : std::string());
    }
    // The user keeps this file as it is: its settings apply, changes stay in memory.
    if (files_.readOnly(path)) {
        readOnly_ = true;
        reportOnce("Slumbrix: the settings file " + path +
                   " is read-only; it is left as it is, and changes to the settings will not be saved.");
    }
}

void PreferencesItem::runWithoutFile(const std::string& why) {
    prefFile.reset();
    reportOnce("Slumbrix: " + why + "; running with default settings, which will not be saved.");
}

void PreferencesItem::reportOnce(const std::string& message) {
    if (reported_)
        return;
    reported_ = true;
    std::cerr << message << std::endl;
}

void PreferencesItem::WritePrefFile() {
    if (!prefFile || readOnly_)
        return;
    std::string bytes;
    // Starting at 1 passes over the placeholder, and skipping empty names drops the entry made
    // from the trailing separator on reading. Each entry adds its name record, then its value
    // record.
    for (std::size_t i = 1; i < prefNames.size(); ++i) {
        if (prefNames[i].empty())
            continue;
        bytes += recordOf(prefNames[i]);
        bytes += recordOf(prefItems[i]);
    }
    if (!files_.replaceFile(*prefFile, bytes, FileCodes{MacType, MacCreator, invisible}))
        reportOnce("Slumbrix: the settings cannot be saved to " + *prefFile +
                   "; the file keeps the settings it had.");
}

// Linear scan from 1; the placeholder is never matched, even for an empty name, so 0 is free to
// mean not found.
std::size_t PreferencesItem::find(const std::string& name) const {
    for (std::size_t i = 1; i < prefNames.size(); ++i)
        if (prefNames[i] == name)
            return i;
    return 0;
}

std::string PreferencesItem::GetPrefString(const std::string& name, const std::string& defaultValue) const {
    const std::size_t at = find(name);
    return at ? prefItems[at] : defaultValue;
}

// Only the first entry of that name changes; later duplicates keep their values. A new name goes
// to the end of both lists.
void PreferencesItem::SetPrefString(const std::string& name, const std::string& value) {
    if (const std::size_t at = find(name)) {
        prefItems[at] = value;
        return;
    }
    prefNames.push_back(name);
    prefItems.push_back(value);
}

std::int32_t PreferencesItem::GetPrefNumber(const std::string& name, std::int32_t defaultValue) const {
    return numberOf(GetPrefString(name, Str(defaultValue)));
}

void PreferencesItem::SetPrefNumber(const std::string& name, std::int32_t value) { SetPrefString(name, Str(value)); }

// Only a stored text exactly "true" reads as true, so "TRUE" or "1" read as false; a missing entry
// returns the default through its own text.
bool PreferencesItem::GetPrefBoolean(const std::string& name, bool defaultValue) const {
    return GetPrefString(name, defaultValue ? "true" : "false") == "true";
}

void PreferencesItem::SetPrefBoolean(const std::string& name, bool value) {
    SetPrefString(name, value ? "true" : "false");
}

void PreferencesItem::DeletePref(const std::string& name) {
    // The index advances only when nothing was erased, so neighbouring duplicates are all removed;
    // both lists shrink at the same position, keeping names and values paired.
    for (std::size_t i = 1; i < prefNames.size();) {
        if (prefNames[i] == name) {
            prefNames.erase(prefNames.begin() + static_cast<std::ptrdiff_t>(i));
            prefItems.erase(prefItems.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

Color PreferencesItem::GetPrefColor(const std::string& name, const Color& defaultValue) const {
    const std::string text = GetPrefString(name, colorText(defaultValue));
    // Components outside 0 to 255 are taken as the nearest inside.
    const auto component = [&text](int number) { return std::clamp<std::int32_t>(fieldOf(text, number), 0, 255); };
    // The default is turned into text and parsed like a stored value. For example "300,-5,128"
    // gives the components 255, 0 and 128.
    return Color{component(1), component(2), component(3)};
}

void PreferencesItem::SetPrefColor(const std::string& name, const Color& value) { SetPrefString(name, colorText(value)); }

double PreferencesItem::GetPrefDouble(const std::string& name, double defaultValue) const {
    return Val(GetPrefString(name, doubleText(defaultValue)));
}

void PreferencesItem::SetPrefDouble(const std::string& name, double value) { SetPrefString(name, doubleText(value)); }

std::optional<std::string> PreferencesItem::getPrefFolderItem(const std::string& name,
                                                              const std::optional<std::string>& defaultValue) const {
    // An empty stored text gives none even when a default is passed, and a missing entry without a
    // default looks up the empty text, which gives none too.
    std::string path = GetPrefString(name, defaultValue.value_or(std::string()));
    if (path.empty())
        return std::nullopt;
    return path;
}

void PreferencesItem::SetPrefFolderItem(const std::string& name, const std::optional<std::string>& item) {
    if (item)
        SetPrefString(name, *item);
    else
        DeletePref(name);
}
