/*
 * Exercises PreferencesItem, a store of name and value entries kept in one settings file, over a
 * FakeFiles file service. Tests build the store through open(), which constructs it over files_
 * and calls initApplicationSupportPrefFile. They then drive the getters, setters, DeletePref and
 * WritePrefFile, and check the file's bytes, the store's parallel prefNames and prefItems lists,
 * the file's codes, stderr and the fake's replace count. The file holds alternating name and value
 * records, each passed through PreferencesItem::encode and ended by byte 13; records() builds
 * expected files the same way, so tests compare whole files. Index 0 of both lists is a
 * placeholder that named() skips.
 */
#include "settings/PreferencesItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "platform/fake/FakeFiles.h"
#include "platform/fake/FakePlatform.h"
#include "platform/framework/Application.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The file's bytes for the given plain records (each scrambled, then byte 13).
std::string records(const std::vector<std::string>& plain) {
    std::string bytes;
    // Every record gets its own terminator, values as well as names, so an odd-length list ends in
    // a name with no value after it, which FieldsAreReadInPairs relies on.
    for (const std::string& record : plain)
        bytes += PreferencesItem::encode(record) + '\r';
    return bytes;
}

// Each test gets its own fixture and FakeFiles; folder() and path() name the folder and file that
// opening with "Slumbrix" is expected to use, both called Slumbrix.
class PreferencesItemTest : public ::testing::Test {
protected:
    std::string folder() const { return (fs::path(files_.applicationDataFolder()) / "Slumbrix").string(); }
    std::string path() const { return (fs::path(folder()) / "Slumbrix").string(); }

    // Puts a settings file in place, as an earlier run would have left it.
    void writeFile(const std::string& bytes) {
        fs::create_directories(folder());
        // Binary mode writes each byte 13 exactly as given, with no line-ending translation, so
        // the file holds the same bytes records() built.
        std::ofstream(path(), std::ios::binary) << bytes;
    }
    // A missing file reads as "<no file>", so tests that expect an empty file can tell it apart
    // from no file at all.
    std::string fileBytes() const { return files_.readAll(path()).value_or("<no file>"); }

    // Each call makes a new store that reads the file as it stands now, so a second open() shows
    // what the next start of the program would read.
    std::unique_ptr<PreferencesItem> open() {
        auto store = std::make_unique<PreferencesItem>(files_);
        store->initApplicationSupportPrefFile("Slumbrix");
        return store;
    }
    // The entries that have a name, in order.
    static Entries named(const PreferencesItem& store) {
        Entries entries;
        // Starts at 1 to skip the placeholder; entries with an empty name are left out because the
        // writer leaves them out too.
        for (std::size_t i = 1; i < store.prefNames.size(); ++i)
            if (!store.prefNames[i].empty())
                entries.emplace_back(store.prefNames[i], store.prefItems[i]);
        return entries;
    }

    FakeFiles files_;
};

// With no folder yet, opening creates it together with an empty, visible settings file of type
// pref, and every getter returns the default it is given.
TEST_F(PreferencesItemTest, FirstStartCreatesFolderAndEmptyPrefFileAndGivesDefaults) {
    ASSERT_FALSE(files_.exists(folder()));
    auto store = open();
    EXPECT_TRUE(files_.isFolder(folder()));
    EXPECT_EQ(store->applicationSupportPrefFolder, folder());
    EXPECT_EQ(store->prefFile, path());
    EXPECT_EQ(fileBytes(), "");
    EXPECT_EQ(files_.codes(path()).type, "pref");
    EXPECT_EQ(store->MacType, "pref");
    EXPECT_FALSE(store->invisible);

    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 2);
    EXPECT_EQ(store->GetPrefNumber("NeverSleepSpot", 3), 3);
    EXPECT_FALSE(store->GetPrefBoolean("TimerActive", false));
    EXPECT_EQ(store->GetPrefString("suspendedApps", ""), "");
    EXPECT_FALSE(store->GetPrefBoolean("screenDimActive", false));
    EXPECT_FALSE(store->GetPrefBoolean("screenLockActive", false));
    // Creating the empty file on first start does not go through a replace in the fake.
    EXPECT_EQ(files_.replaceCount(), 0);
}

// Pins the exact bytes of one pair so files left by earlier runs stay readable: nine bytes of name
// and one of value, each followed by byte 13, make twelve, because encode keeps the length.
TEST_F(PreferencesItemTest, SleepSpotIsTwelveScrambledBytes) {
    auto store = open();
    store->SetPrefNumber("SleepSpot", 2);
    store->WritePrefFile();
    EXPECT_EQ(fileBytes(), std::string("azss~a~}\x82\r@\r"));
}

// A new store starts with one empty name and value; whatever prefItems[0] holds is never written,
// so the file carries only the pair that was set.
TEST_F(PreferencesItemTest, ElementZeroIsAnEmptyPlaceholderNeverWritten) {
    PreferencesItem store(files_);
    EXPECT_EQ(store.prefNames, std::vector<std::string>{""});
    EXPECT_EQ(store.prefItems, std::vector<std::string>{""});
    store.initApplicationSupportPrefFile("Slumbrix");
    store.prefItems[0] = "not a setting";
    store.SetPrefString("a", "1");
    store.WritePrefFile();
    EXPECT_EQ(fileBytes(), records({"a", "1"}));
}

// One case of PreferencesWriteTest: the entries to put into the store, in order, and the plain
// records the file must then hold.
struct WriteCase {
    const char* name;
    Entries entries;  // set in order; an empty name is put into the lists directly
    std::vector<std::string> expected;
};

class PreferencesWriteTest : public PreferencesItemTest, public ::testing::WithParamInterface<WriteCase> {};

// Writes once, compares the whole file, then checks that the write left the named entries as they
// were and that a fresh store reads back the same entries.
TEST_P(PreferencesWriteTest, WritesTheNamedEntriesAndReadsThemBack) {
    auto store = open();
    for (const auto& [name, value] : GetParam().entries) {
        // Pushing onto both lists together keeps prefNames and prefItems the same length, which
        // the index pairing in named() depends on.
        if (name.empty()) {
            store->prefNames.push_back(name);
            store->prefItems.push_back(value);
        } else {
            store->SetPrefString(name, value);
        }
    }
    const Entries before = named(*store);
    store->WritePrefFile();
    EXPECT_EQ(fileBytes(), records(GetParam().expected));
    EXPECT_EQ(named(*store), before) << "a rewrite never changes the memory";
    EXPECT_EQ(named(*open()), before);
}

// SetReplacesInPlace shows that setting a name already present changes its value where it stands
// rather than appending; EmptyNameNeverWritten shows unnamed entries are dropped wherever they
// sit.
INSTANTIATE_TEST_SUITE_P(
    Records, PreferencesWriteTest,
    ::testing::Values(WriteCase{"NoNamedEntries", {}, {}},
                      WriteCase{"EmptyValue", {{"suspendedApps", ""}}, {"suspendedApps", ""}},
                      WriteCase{"EmptyNameNeverWritten", {{"", "lost"}, {"a", "1"}, {"", ""}}, {"a", "1"}},
                      WriteCase{"CarriageReturnInsideValue", {{"k", "one\rtwo\r"}}, {"k", "one\rtwo\r"}},
                      WriteCase{"SetReplacesInPlace",
                                {{"a", "1"}, {"b", "2"}, {"a", "3"}},
                                {"a", "3", "b", "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the two terminators are byte 13 in the file: the byte 13 inside the value must come out of
// encode as some other byte, or it would split the value into two records.
TEST_F(PreferencesItemTest, CarriageReturnInsideValueStaysOneRecord) {
    auto store = open();
    store->SetPrefString("k", "one\rtwo");
    store->WritePrefFile();
    const std::string bytes = fileBytes();
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 2);
}

// A name with nothing after it reads as that name with an empty value; the first file has no
// terminator at all, so the last record needs none.
TEST_F(PreferencesItemTest, FieldsAreReadInPairs) {
    writeFile(PreferencesItem::encode("lonely"));
    EXPECT_EQ(named(*open()), (Entries{{"lonely", ""}}));
    writeFile(records({"a", "1", "b"}));
    EXPECT_EQ(named(*open()), (Entries{{"a", "1"}, {"b", ""}}));
}

// With a name present twice, reading and SetPrefString act on the first; the later duplicate is
// kept and written back at its own position.
TEST_F(PreferencesItemTest, DuplicateNamesFirstIsReadAndReplacedSecondWrittenBackInPlace) {
    writeFile(records({"a", "1", "b", "2", "a", "3"}));
    auto store = open();
    EXPECT_EQ(store->GetPrefString("a", "x"), "1");
    store->SetPrefString("a", "9");
    EXPECT_EQ(store->GetPrefString("a", "x"), "9");
    store->WritePrefFile();
    EXPECT_EQ(fileBytes(), records({"a", "9", "b", "2", "a", "3"}));
}

// Three open, set and write rounds ending with SleepSpot at 2: an entry the store has no use for
// keeps its place and value, and suspendedApps, new to the file, is appended once after the rest
// rather than once per round.
TEST_F(PreferencesItemTest, UnknownNamesSurviveRewritesInTheirPlaces) {
    writeFile(records({"SleepSpot", "1", "Foreign", "kept\rvalue", "TimerActive", "true"}));
    for (int round = 0; round < 3; ++round) {
        auto store = open();
        store->SetPrefNumber("SleepSpot", round);
        store->SetPrefString("suspendedApps", "Safari<|>");
        store->WritePrefFile();
    }
    EXPECT_EQ(fileBytes(), records({"SleepSpot", "2", "Foreign", "kept\rvalue", "TimerActive", "true",
                                    "suspendedApps", "Safari<|>"}));
}

// A stored of nullopt means the name is never set, so the default 2 applies.
struct NumberCase {
    const char* name;
    std::optional<std::string> stored;
    std::int32_t expected;  // read with default 2
};

class PreferencesNumberTest : public PreferencesItemTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(PreferencesNumberTest, ReadsTheLeadingNumber) {
    auto store = open();
    if (GetParam().stored)
        store->SetPrefString("SleepSpot", *GetParam().stored);
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), GetParam().expected);
}

// Text with no leading number reads as 0 rather than the default; blanks before it are skipped,
// exponents count ("1e3" gives 1000), a fraction is cut toward zero ("-2.9" gives -2), anything
// past the int32 range clamps to the nearer limit, even beyond what a double can hold, and a value
// too small for a double reads as 0.
INSTANTIATE_TEST_SUITE_P(Values, PreferencesNumberTest,
                         ::testing::Values(NumberCase{"Absent", std::nullopt, 2},
                                           NumberCase{"Cleared", "-1", -1},
                                           NumberCase{"Empty", "", 0},
                                           NumberCase{"NotANumber", "abc", 0},
                                           NumberCase{"LeadingNumber", "3rd", 3},
                                           NumberCase{"LeadingBlank", " 4", 4},
                                           NumberCase{"FractionCutTowardZero", "-2.9", -2},
                                           NumberCase{"Exponent", "1e3", 1000},
                                           NumberCase{"AboveRange", "99999999999", std::numeric_limits<std::int32_t>::max()},
                                           NumberCase{"BelowRange", "-99999999999", std::numeric_limits<std::int32_t>::min()},
                                           NumberCase{"BeyondADouble", "1e400", std::numeric_limits<std::int32_t>::max()},
                                           NumberCase{"BelowADouble", "-1e400", std::numeric_limits<std::int32_t>::min()},
                                           NumberCase{"FourHundredNines", std::string(400, '9'),
                                                      std::numeric_limits<std::int32_t>::max()},
                                           NumberCase{"MinusFourHundredNines", "-" + std::string(400, '9'),
                                                      std::numeric_limits<std::int32_t>::min()},
                                           NumberCase{"FractionBeyondADouble", "0.5e400", std::numeric_limits<std::int32_t>::max()},
                                           NumberCase{"HugeExponent", "7e99999999999999999999",
                                                      std::numeric_limits<std::int32_t>::max()},
                                           NumberCase{"TooSmallForADouble", "1e-400", 0},
                                           NumberCase{"ManyDigitsTooSmall", "-0.000001e-400", 0},
                                           NumberCase{"LargeDigitsTooSmall", "12345e-400", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The value is kept as plain decimal text, and the lowest int32 still reads back, although its
// magnitude has no positive int32 counterpart.
TEST_F(PreferencesItemTest, NumbersAreStoredAsPlainDecimals) {
    auto store = open();
    store->SetPrefNumber("n", -1);
    EXPECT_EQ(store->GetPrefString("n", ""), "-1");
    store->SetPrefNumber("n", std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->GetPrefNumber("n", 0), std::numeric_limits<std::int32_t>::min());
}

struct BooleanCase {
    const char* name;
    std::optional<std::string> stored;
    bool defaultValue;
    bool expected;
};

class PreferencesBooleanTest : public PreferencesItemTest, public ::testing::WithParamInterface<BooleanCase> {};

// Only the exact text "true" reads as true: letter case counts, as for names.
TEST_P(PreferencesBooleanTest, OnlyExactTrueIsTrue) {
    auto store = open();
    if (GetParam().stored)
        store->SetPrefString("TimerActive", *GetParam().stored);
    EXPECT_EQ(store->GetPrefBoolean("TimerActive", GetParam().defaultValue), GetParam().expected);
}

// Any stored text other than "true" reads as false even when the default is true; only an absent
// name yields the default.
INSTANTIATE_TEST_SUITE_P(Values, PreferencesBooleanTest,
                         ::testing::Values(BooleanCase{"AbsentDefaultFalse", std::nullopt, false, false},
                                           BooleanCase{"AbsentDefaultTrue", std::nullopt, true, true},
                                           BooleanCase{"True", "true", false, true},
                                           BooleanCase{"CapitalTrue", "True", true, false},
                                           BooleanCase{"UpperTrue", "TRUE", true, false},
                                           BooleanCase{"False", "false", true, false},
                                           BooleanCase{"Empty", "", true, false},
                                           BooleanCase{"Other", "yes", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that differ only in letter case are two separate entries with their own values.
TEST_F(PreferencesItemTest, NamesCompareWithLetterCase) {
    auto store = open();
    store->SetPrefString("SleepSpot", "1");
    store->SetPrefString("sleepspot", "4");
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 1);
    EXPECT_EQ(store->GetPrefNumber("sleepspot", 2), 4);
}

// A file that already has its own type, creator and hidden flag keeps all three through two
// rewrites; opening reports the hidden flag through invisible.
TEST_F(PreferencesItemTest, HiddenFileStaysHiddenAndKeepsItsCodes) {
    writeFile(records({"a", "1"}));
    files_.setCodes(path(), FileCodes{"TEXT", "ttxt", true});
    auto store = open();
    EXPECT_TRUE(store->invisible);
    store->SetPrefString("a", "2");
    store->WritePrefFile();
    store->WritePrefFile();
    const FileCodes codes = files_.codes(path());
    EXPECT_EQ(codes.type, "TEXT");
    EXPECT_EQ(codes.creator, "ttxt");
    EXPECT_TRUE(codes.hidden);
    EXPECT_EQ(fileBytes(), records({"a", "2"}));
}

// Deleting the only entry and rewriting leaves a zero-byte file, not a missing one, which still
// carries its creator code and hidden flag.
TEST_F(PreferencesItemTest, EmptyStoreRewriteLeavesEmptyFileWithCodes) {
    writeFile(records({"a", "1"}));
    files_.setCodes(path(), FileCodes{"pref", "SLBX", true});
    auto store = open();
    store->DeletePref("a");
    store->WritePrefFile();
    EXPECT_EQ(fileBytes(), "");
    EXPECT_EQ(files_.codes(path()).creator, "SLBX");
    EXPECT_TRUE(files_.codes(path()).hidden);
}

// Every byte from 0 to 127 goes through as part of one value, as a value of its own and as the
// second byte of a name; a fresh store reads back the same entries in the order they were set.
TEST_F(PreferencesItemTest, EveryCharacterUpTo127RoundTrips) {
    std::string all;
    for (int c = 0; c < 128; ++c)
        all += static_cast<char>(c);
    Entries entries{{"all", all}};
    for (int c = 0; c < 128; ++c)
        entries.emplace_back("n" + std::string(1, static_cast<char>(c)), std::string(1, static_cast<char>(c)));
    auto store = open();
    for (const auto& [name, value] : entries)
        store->SetPrefString(name, value);
    store->WritePrefFile();
    EXPECT_EQ(named(*open()), entries);
}

TEST_F(PreferencesItemTest, Utf8NamesSurviveRewritesAndKeepOtherRecordsInPlace) {
    // The value mixes UTF-8 text of several lengths with the <|> separators suspendedApps uses.
    const std::string apps = "Caf\xC3\xA9<|>\xC3\x9C" "berwacher<|>\xE6\x97\xA5\xE6\x9C\xAC<|>\xF0\x9F\x98\x80<|>\xF4\x8F\xBF\xBF<|>";
    writeFile(records({"SleepSpot", "1", "suspendedApps", apps, "NeverSleepSpot", "4"}));
    // Five rounds that open and write without changing anything must leave every record intact and
    // in its place.
    for (int round = 0; round < 5; ++round) {
        auto store = open();
        store->WritePrefFile();
    }
    EXPECT_EQ(named(*open()), (Entries{{"SleepSpot", "1"}, {"suspendedApps", apps}, {"NeverSleepSpot", "4"}}));
}

// For each of the 256 byte values, encode keeps the length at one and decode restores the byte;
// only 0xFF turns into byte 13, and 0xFF never occurs in UTF-8, so UTF-8 text cannot produce a
// false terminator.
TEST_F(PreferencesItemTest, ScramblerIsUndoneForEveryByteAndOnlyAByteUnusedByUtf8BecomesTheSeparator) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string scrambled = PreferencesItem::encode(one);
        ASSERT_EQ(scrambled.size(), 1u);
        EXPECT_EQ(PreferencesItem::decode(scrambled), one) << "byte " << b;
        EXPECT_EQ(scrambled[0] == '\r', b == 0xFF) << "byte " << b;
    }
}

// A raw 0xFF in a value would encode to the terminator, so the file carries '?' instead; the entry
// after it is not split off, and the value in memory keeps its 0xFF.
TEST_F(PreferencesItemTest, AByteThatWouldSplitRecordsIsWrittenAsQuestionMark) {
    auto store = open();
    store->SetPrefString("a", "x\xFFy");
    store->SetPrefString("b", "2");
    store->WritePrefFile();
    EXPECT_EQ(named(*open()), (Entries{{"a", "x?y"}, {"b", "2"}}));
    EXPECT_EQ(store->GetPrefString("a", ""), "x\xFFy");
}

// With writes failing, the old file stays as it was, memory keeps the new value, and two failed
// writes print a single line; once writes work again, the next rewrite saves the pending value.
TEST_F(PreferencesItemTest, AFailedRewriteKeepsTheOldFileAndSaysSoOnce) {
    writeFile(records({"SleepSpot", "1"}));
    auto store = open();
    store->SetPrefNumber("SleepSpot", 4);
    files_.failWrites(true);
    ::testing::internal::CaptureStderr();
    store->WritePrefFile();
    store->WritePrefFile();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileBytes(), records({"SleepSpot", "1"}));
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 4);
    EXPECT_NE(said.find("cannot be saved"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    files_.failWrites(false);
    store->WritePrefFile();
    EXPECT_EQ(fileBytes(), records({"SleepSpot", "4"}));
}

// Each case makes the settings file unusable in a different way; at most one of the three fields
// is set.
struct UnavailableCase {
    const char* name;
    const char* folderPlainFile;  // content of a plain file standing where the folder should be; null for none
    bool fileIsAFolder;
    bool fileTooLarge = false;    // a regular file larger than any settings file
};

class PreferencesUnavailableTest : public PreferencesItemTest, public ::testing::WithParamInterface<UnavailableCase> {};

// Opening leaves prefFile empty and the store keeps working in memory; no write replaces anything,
// one line on stderr names the path at fault, and whatever stood in the way is left untouched.
TEST_P(PreferencesUnavailableTest, RunsOnWithDefaultsWithoutSavingAndSaysSoOnce) {
    if (GetParam().folderPlainFile)
        std::ofstream(folder()) << GetParam().folderPlainFile;
    if (GetParam().fileIsAFolder)
        fs::create_directories(path());
    if (GetParam().fileTooLarge) {
        writeFile("x");
        // One byte over FileService::kLargestFile is the smallest size that must be refused.
        fs::resize_file(path(), FileService::kLargestFile + 1);
    }
    ::testing::internal::CaptureStderr();
    auto store = open();
    EXPECT_EQ(store->prefFile, std::nullopt);
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 2);
    store->SetPrefNumber("SleepSpot", 1);
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 1);
    store->WritePrefFile();
    store->WritePrefFile();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("will not be saved"), std::string::npos) << said;
    // With a plain file in the folder's place the message names the folder; in the other cases it
    // names the settings file itself.
    EXPECT_NE(said.find(GetParam().folderPlainFile ? folder() : path()), std::string::npos) << said;
    EXPECT_EQ(files_.replaceCount(), 0);
    if (GetParam().folderPlainFile) {
        EXPECT_EQ(files_.readAll(folder()), GetParam().folderPlainFile);
    }
    EXPECT_EQ(files_.isFolder(path()), GetParam().fileIsAFolder);
    if (GetParam().fileTooLarge) {
        EXPECT_NE(said.find("larger than 1 MiB"), std::string::npos) << said;
        EXPECT_EQ(fs::file_size(path()), FileService::kLargestFile + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, PreferencesUnavailableTest,
                         ::testing::Values(UnavailableCase{"PlainFileForFolder", "not a folder", false},
                                           UnavailableCase{"FolderForFile", nullptr, true},
                                           UnavailableCase{"TooLargeFile", nullptr, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read-only file is still read, so 4 comes back; writes are skipped with a single message naming
// the path, and the value in memory still changes to 1.
TEST_F(PreferencesItemTest, AReadOnlyFileIsReadAndLeftAsItIsAndTheStoreSaysSoOnce) {
    writeFile(records({"SleepSpot", "4"}));
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ::testing::internal::CaptureStderr();
    auto store = open();
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 4);
    store->SetPrefNumber("SleepSpot", 1);
    store->WritePrefFile();
    store->WritePrefFile();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(path() + " is read-only"), std::string::npos) << said;
    EXPECT_EQ(files_.replaceCount(), 0);
    EXPECT_EQ(fileBytes(), records({"SleepSpot", "4"}));
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 1);
}

// The names in a folder besides the given one.
std::set<std::string> othersIn(const std::string& folder, const std::string& except) {
    std::set<std::string> names;
    // Lists only the folder's direct entries, without recursing, and leaves out the one name
    // given.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != except)
            names.insert(entry.path().filename().string());
    return names;
}

// A rewrite cut short by a kill leaves its temporary file beside the settings
// file; the next opening removes it. The user's own files of like names stay,
// and so does the temporary file of a rewrite that a second process, running
// beside this one, has in flight.
TEST_F(PreferencesItemTest, OpeningRemovesTheLeftoversOfInterruptedRewritesAndNothingElse) {
    writeFile(records({"SleepSpot", "4"}));
    // These share the settings file's hidden prefix but are the user's; the last even contains a
    // tmp-like word, so cleanup has to match the exact form of its temporary names, not a word
    // inside them.
    const std::set<std::string> users = {".Slumbrix.backup", ".Slumbrix.2024v1", ".Slumbrix.a1B2c3",
                                         ".Slumbrix.slumbrix-tmp-backup"};
    for (const std::string& name : users)
        std::ofstream((fs::path(folder()) / name).string()) << "the user's";
    // Acts as a process with the given id that is running at the time and whose rewrite stops
    // before its rename, leaving a temporary file beside the settings file.
    const auto rewriteStoppedBeforeRename = [&](long processId) {
        files_.setProcessId(processId);
        files_.setRunning(processId, true);
        files_.stopWritesBeforeRename(true);
        auto store = open();
        store->SetPrefNumber("SleepSpot", 1);
        store->WritePrefFile();
        files_.stopWritesBeforeRename(false);
    };
    rewriteStoppedBeforeRename(101);
    // Holds the user's files plus 101's leftover, as the assertion below checks.
    const std::set<std::string> killed = othersIn(folder(), "Slumbrix");
    rewriteStoppedBeforeRename(102);
    // Removing everything from the first set leaves only the temporary file of 102.
    std::set<std::string> inFlight = othersIn(folder(), "Slumbrix");
    for (const std::string& name : killed)
        inFlight.erase(name);
    ASSERT_EQ(killed.size(), users.size() + 1);
    ASSERT_EQ(inFlight.size(), 1u);

    // Process 101 was killed; 102 runs on while a third starts.
    files_.setRunning(101, false);
    files_.setProcessId(103);
    // Opening as 103 removes 101's leftover, because 101 no longer runs, and keeps 102's;
    // SleepSpot still reads 4, since neither rewrite reached its rename.
    auto store = open();

    std::set<std::string> left = users;
    left.insert(*inFlight.begin());
    EXPECT_EQ(othersIn(folder(), "Slumbrix"), left);
    for (const std::string& name : users)
        EXPECT_EQ(files_.readAll((fs::path(folder()) / name).string()), "the user's") << name;
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 4);

    // Once 102 has gone, the next start removes its file too.
    files_.setRunning(102, false);
    // The store it returns is dropped at once; opening alone does the cleanup.
    open();
    EXPECT_EQ(othersIn(folder(), "Slumbrix"), users);
}

// Where the settings file is a symbolic link, the rewrite writes beside the
// file it leads to, and that is where the next opening removes its leftover.
TEST_F(PreferencesItemTest, OpeningRemovesTheLeftoverBesideTheFileTheSettingsLinkLeadsTo) {
    const fs::path elsewhere = fs::path(files_.root()) / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream((elsewhere / "settings").string(), std::ios::binary) << records({"SleepSpot", "4"});
    fs::create_directories(folder());
    fs::create_symlink(elsewhere / "settings", path());
    files_.stopWritesBeforeRename(true);
    {
        auto store = open();
        store->SetPrefNumber("SleepSpot", 1);
        store->WritePrefFile();
    }
    files_.stopWritesBeforeRename(false);
    // The leftover sits in the link target's folder, not in the folder that holds the link.
    ASSERT_EQ(othersIn(elsewhere.string(), "settings").size(), 1u);

    // Opening under another process id removes the leftover the earlier id left behind.
    files_.setProcessId(files_.processId() + 1);
    auto store = open();
    EXPECT_EQ(othersIn(elsewhere.string(), "settings"), std::set<std::string>{});
    EXPECT_EQ(store->GetPrefNumber("SleepSpot", 2), 4);
    store->SetPrefNumber("SleepSpot", 1);
    store->WritePrefFile();
    // Rewriting through the link changes the target's bytes and keeps the link itself as a link.
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(files_.readAll((elsewhere / "settings").string()), records({"SleepSpot", "1"}));
}

// InitPrefFile opens the named file in the preferences folder instead, leaves
// applicationSupportPrefFolder empty, and leaves no .lock file behind; for a name with no file yet
// it creates one of type pref.
TEST_F(PreferencesItemTest, InitPrefFileOpensInThePreferencesFolderBetweenMarkerAndItsRemoval) {
    const std::string prefPath = (fs::path(files_.preferencesFolder()) / "Other").string();
    std::ofstream(prefPath, std::ios::binary) << records({"a", "1"});
    PreferencesItem store(files_);
    store.InitPrefFile("Other");
    EXPECT_EQ(store.prefFile, prefPath);
    EXPECT_EQ(store.applicationSupportPrefFolder, std::nullopt);
    EXPECT_EQ(store.GetPrefString("a", ""), "1");
    EXPECT_FALSE(files_.exists(prefPath + ".lock"));

    PreferencesItem fresh(files_);
    fresh.InitPrefFile("New");
    EXPECT_EQ(files_.codes((fs::path(files_.preferencesFolder()) / "New").string()).type, "pref");
}

// A store built without a file service uses the files of the platform attached to the running
// Application.
TEST(PreferencesItemOnApplication, UsesTheFilesOfTheRunningApplication) {
    FakePlatform platform;
    Application application;
    platform.attach(application);
    PreferencesItem store;
    store.initApplicationSupportPrefFile("Slumbrix");
    EXPECT_EQ(store.prefFile, (fs::path(platform.files.applicationDataFolder()) / "Slumbrix" / "Slumbrix").string());
    EXPECT_EQ(platform.files.codes(*store.prefFile).type, "pref");
}

}  // namespace
