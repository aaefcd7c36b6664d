/*
 * Checks the payload manifest all the way from text to copied file: parsing what sha256sum writes,
 * hashing files, comparing a folder with the manifest, and carrying the checked bytes on to the
 * copy. The digests of "abc" and of the empty text tie the tests together, since small files with
 * just those contents are written and then listed under them. Parsed entries hold binary digests,
 * so Hex turns them back into text for comparing. In the last test the order matters: the check
 * keeps the bytes, the source is changed, and the copy must still write what was checked.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/PayloadManifest.h"
#include "platform/Sha256.h"

namespace {

// sha256("abc") and sha256("") as sha256sum prints them.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Upper(std::string s) {
    // The cast to unsigned char comes first because toupper is undefined for a negative value,
    // which a plain char above 127 can be.
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Hex(const plat::Sha256Digest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    // High half first, so the byte 0xba becomes "ba"; the braces append both digits as characters.
    for (unsigned char b : d) s += {digits[b >> 4], digits[b & 15]};
    return s;
}

} // namespace

TEST(PayloadManifest, ReadsWhatSha256sumWritesAndRefusesWhatNoReleaseHas) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> paths; // read; none when refused
        const char* fault;              // the start of the fault, "" when read
    };
    // The texts are C++ literals, so "map\\\\tile1.map" holds two backslashes, which the backslash
    // before the hash marks as one escaped. "listed twice" shows that names are compared without
    // regard to case, and its fault gives the lower-case name instead of a line number. The
    // overlong line has 64 + 2 + 1000 = 1066 characters, over the 1024 allowed.
    const Case cases[] = {
        {"text mode, LF", kAbc + "  tempovar.exe\n" + kEmpty + "  map/tile1.map\n", {"tempovar.exe", "map\\tile1.map"}, ""},
        {"binary mode, CRLF, BOM", "\xEF\xBB\xBF" + kAbc + " *tempovar.exe\r\n" + kEmpty + " *data\\a.tvd\r\n",
         {"tempovar.exe", "data\\a.tvd"}, ""},
        {"upper-case hex, no final line end, blank lines", "\n" + Upper(kAbc) + "  ./Readme.txt\n\n" + kEmpty + "  x",
         {"Readme.txt", "x"}, ""},
        {"a name sha256sum escaped", "\\" + kAbc + "  map\\\\tile1.map\n", {"map\\tile1.map"}, ""},
        {"empty", "", {}, ""},
        {"short hash", kAbc.substr(1) + "  a\n", {}, "line 1: not a hash and a path"},
        {"one blank only", kAbc + " a\n", {}, "line 1: not a hash and a path"},
        {"not hex", std::string(64, 'g') + "  a\n", {}, "line 1: not a hash and a path"},
        {"no path", kAbc + "  \n", {}, "line 1: not a hash and a path"},
        {"parent folder", kAbc + "  a\n" + kAbc + "  ../setup.exe\n", {}, "line 2: not a plain path"},
        {"inner parent", kAbc + "  map/../../x\n", {}, "line 1: not a plain path"},
        {"absolute", kAbc + "  /etc/passwd\n", {}, "line 1: not a plain path"},
        {"drive", kAbc + "  C:\\Windows\\x.dll\n", {}, "line 1: not a plain path"},
        {"share", kAbc + "  \\\\\\\\server\\\\share\\\\x\n", {}, "line 1: not a plain path"},
        {"device name", kAbc + "  map/NUL.txt\n", {}, "line 1: not a plain path"},
        {"stream", kAbc + "  a.exe:evil\n", {}, "line 1: not a plain path"},
        {"trailing dot", kAbc + "  a.exe.\n", {}, "line 1: not a plain path"},
        {"listed twice", kAbc + "  A.exe\n" + kAbc + "  a.EXE\n", {}, "lists a.exe twice"},
        {"line too long", kAbc + "  " + std::string(1000, 'a') + "\n", {}, "line 1: longer than 1024"},
        {"bad escape", "\\" + kAbc + "  a\\n\n", {}, "line 1: a name no file can have"},
    };
    for (const Case& c : cases) {
        const PayloadManifest m = ParseManifest(c.text);
        // rfind from position 0 tests for a prefix. An empty expected fault is a prefix of
        // anything, so the next line must also check that a fault is present exactly when one is
        // expected.
        EXPECT_EQ(0u, m.fault.rfind(c.fault, 0)) << c.what << ": " << m.fault;
        EXPECT_EQ(*c.fault == 0, m.fault.empty()) << c.what << ": " << m.fault;
        std::vector<std::string> paths;
        for (const auto& e : m.entries) paths.push_back(e.path);
        EXPECT_EQ(c.paths, paths) << c.what;
    }
    // Upper-case hex must give the same digest bytes, which Hex prints in lower case again.
    const PayloadManifest abc = ParseManifest(Upper(kAbc) + "  a\n");
    ASSERT_EQ(1u, abc.entries.size());
    EXPECT_EQ(kAbc, Hex(abc.entries[0].digest));
    // Bounded before it is read line by line.
    EXPECT_EQ("larger than 16 MB", ParseManifest(std::string(kMaxManifestBytes + 1, '\n')).fault);
}

// Ties the file hashing to sha256sum's results for an empty file, a tiny one and a large one. A
// missing file is answered with false, not an exception.
TEST(PayloadManifest, WindowsHashesAsSha256sumDoes) {
    TestFolder dir;
    WriteText(dir / "abc", "abc");
    WriteText(dir / "empty", "");
    // 196,608 + 17 bytes: the tail of 17 also leaves the last 64-byte block of SHA-256 partly
    // filled.
    std::string big(3 * 64 * 1024 + 17, 'x'); // more than one read
    WriteText(dir / "big", big);
    // One digest serves all the calls, so a call that left it unwritten would show the hash of the
    // file before.
    plat::Sha256Digest d{};
    ASSERT_TRUE(plat::FileSha256(dir / "abc", d));
    EXPECT_EQ(kAbc, Hex(d));
    ASSERT_TRUE(plat::FileSha256(dir / "empty", d));
    EXPECT_EQ(kEmpty, Hex(d));
    ASSERT_TRUE(plat::FileSha256(dir / "big", d));
    EXPECT_EQ("3a1c448c6ee68c5953257e5a0d18e495d611afb4943a6b21cede698a9a5abf8a", Hex(d)) << "the 196,625 x's";
    EXPECT_FALSE(plat::FileSha256(dir / "none", d));
}

// The folder stays the same while the manifest and the list of files to copy vary. The row with
// UserGuide.pdf fixes the precedence: a file that is neither on disk nor listed is Missing, not
// NotListed.
TEST(PayloadManifest, FindsTheFileThatIsNotAsReleased) {
    TestFolder pac;
    CreateDirectoryA((pac / "map").c_str(), nullptr);
    WriteText(pac / "tempovar.exe", "abc");
    WriteText(pac / "map\\tile1.map", "");
    const std::string good = kAbc + "  tempovar.exe\n" + kEmpty + "  map/tile1.map\n";
    struct Case {
        const char* what;
        std::string manifest;
        // Need not cover the manifest: tvlib.dll is reported missing though it is not among the
        // files copied.
        std::vector<std::string> copied;
        std::optional<PayloadFault::Kind> kind;
        const char* path;
    };
    const Case cases[] = {
        {"as released", good, {"tempovar.exe", "map\\tile1.map"}, std::nullopt, ""},
        {"as released, names in another case", good, {"TEMPOVAR.exe", "Map\\Tile1.map"}, std::nullopt, ""},
        {"a listed file differs", kEmpty + "  tempovar.exe\n" + kEmpty + "  map/tile1.map\n",
         {"tempovar.exe"}, PayloadFault::Kind::Differs, "tempovar.exe"},
        {"a listed file is missing", good + kAbc + "  tvlib.dll\n", {"tempovar.exe"}, PayloadFault::Kind::Missing,
         "tvlib.dll"},
        {"a copied file is not listed", kAbc + "  tempovar.exe\n", {"tempovar.exe", "map\\tile1.map"},
         PayloadFault::Kind::NotListed, "map\\tile1.map"},
        {"a file the run copies is neither there nor listed", good, {"tempovar.exe", "UserGuide.pdf"},
         PayloadFault::Kind::Missing, "UserGuide.pdf"},
    };
    for (const Case& c : cases) {
        // Each faulty row has a single fault, so the answer must be the same however the files are
        // shared out among the threads.
        for (unsigned threads : {1u, 2u, 4u}) {
            const auto fault = CheckPayload(pac.path(), ParseManifest(c.manifest), c.copied, threads, nullptr);
            // Stops the test on a mismatch, because the lines below read both optionals.
            ASSERT_EQ(c.kind.has_value(), fault.has_value()) << c.what << ", " << threads << " thread(s)";
            if (!fault) continue;
            EXPECT_EQ(*c.kind, fault->kind) << c.what;
            EXPECT_EQ(c.path, fault->path) << c.what;
        }
    }
}

TEST(PayloadManifest, KeepsWhatItHashedWithinItsLimitsAndTheCopyWritesThoseBytes) {
    TestFolder dir;
    WriteText(dir / "abc", "abc");
    WriteText(dir / "abcd", "abcd");
    WriteText(dir / "eleven", "eleven byte");
    WriteText(dir / "empty", "");
    // Files up to 10 bytes, 7 bytes in all: abc, abcd and the empty file fill
    // the budget exactly, eleven is over the file limit; each is hashed all
    // the same.
    plat::KeepBytes keep{10, 7};
    struct Case {
        const char* name;
        bool kept;
    };
    // The order counts, as the budget is shared: 7 falls to 4 after abc and to 0 after abcd, and
    // the empty file is still kept because it needs 0 bytes.
    for (const Case& c : {Case{"abc", true}, Case{"abcd", true}, Case{"empty", true}, Case{"eleven", false}}) {
        // The same file is hashed through both overloads, since keeping the bytes must not change
        // the digest.
        plat::Sha256Digest kept{}, plain{};
        std::optional<plat::FileContent> content;
        ASSERT_TRUE(plat::FileSha256(dir / c.name, kept, keep, content)) << c.name;
        ASSERT_TRUE(plat::FileSha256(dir / c.name, plain)) << c.name;
        EXPECT_EQ(Hex(plain), Hex(kept)) << c.name;
        EXPECT_EQ(c.kept, content.has_value()) << c.name;
        if (content) {
            EXPECT_EQ(ReadText(dir / c.name), content->bytes) << c.name;
        }
    }
    EXPECT_EQ(0, keep.budget.load()) << "3 + 4 + 0 bytes taken of 7";
    std::optional<plat::FileContent> content;
    plat::Sha256Digest d{};
    // abc is within the file limit but needs 3 bytes of a budget of 0. It is hashed and not kept,
    // and the budget must stay at 0 instead of sinking to -3.
    ASSERT_TRUE(plat::FileSha256(dir / "abc", d, keep, content));
    EXPECT_FALSE(content) << "the budget is spent";
    EXPECT_EQ(0, keep.budget.load()) << "what was not kept is not taken";

    // Through the check: the payload's small files are kept by full path,
    // in any case; one over the limit is not. The copy writes the checked
    // bytes even when the source changed since, with its time and attributes.
    TestFolder pac;
    WriteText(pac / "tempovar.exe", "abc");
    WriteText(pac / "big.dat", std::string(CheckedFiles::kFileLimit + 1, 'x'));
    // Hidden during the check, so that the attribute is kept along with the bytes.
    SetFileAttributesA((pac / "tempovar.exe").c_str(), FILE_ATTRIBUTE_HIDDEN);
    plat::Sha256Digest bigDigest{};
    // The manifest needs the true digest of big.dat; otherwise the check would end in a fault
    // before the file limit could be tested.
    ASSERT_TRUE(plat::FileSha256(pac / "big.dat", bigDigest));
    CheckedFiles checked;
    ASSERT_FALSE(CheckPayload(pac.path(), ParseManifest(kAbc + "  tempovar.exe\n" + Hex(bigDigest) + "  big.dat\n"),
                              {"tempovar.exe", "big.dat"}, 2, nullptr, &checked));
    // Null means that the bytes were not kept, not that the file failed: big.dat has just passed
    // the check.
    EXPECT_EQ(nullptr, checked.Find(pac / "big.dat"));
    const plat::FileContent* exe = checked.Find(pac / "TEMPOVAR.EXE");
    ASSERT_NE(nullptr, exe);
    EXPECT_EQ("abc", exe->bytes);
    // With the source no longer hidden, the attribute found on the copy below can come only from
    // the kept content.
    SetFileAttributesA((pac / "tempovar.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
    WIN32_FILE_ATTRIBUTE_DATA before{};
    // Read before the rewrite, which sets a new time. Changing attributes leaves the last write
    // time alone, so this is still the time the file had when checked.
    ASSERT_TRUE(GetFileAttributesExA((pac / "tempovar.exe").c_str(), GetFileExInfoStandard, &before));
    WriteText(pac / "tempovar.exe", "changed after the check");
    TestFolder inst;
    // The last argument hands over the kept content, which the copy writes in place of what the
    // source now holds.
    ASSERT_TRUE(plat::CopyFileTo(pac / "tempovar.exe", inst / "tempovar.exe", false, "", "", exe));
    EXPECT_EQ("abc", ReadText(inst / "tempovar.exe"));
    WIN32_FILE_ATTRIBUTE_DATA copy{};
    ASSERT_TRUE(GetFileAttributesExA((inst / "tempovar.exe").c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &copy.ftLastWriteTime));
    EXPECT_TRUE(copy.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}
