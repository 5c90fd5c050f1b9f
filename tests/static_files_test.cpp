// The web root's files as the service finds them: which twin a client gets, the validators and
// the 304 they allow, the caching of hashed names, and compressed twins held to the same
// "inside the root" rule as the file itself.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LeaderboardServiceFixture.h"
#include "StaticFiles.h"

namespace {

namespace fs = std::filesystem;
using lbserver::StaticFile;
using lbserver::StaticFiles;
using lbserver::StaticRequest;

// Missing parent folders are made first, so a test can name a file in a folder that does not exist
// yet. Opening truncates, so a second call replaces the old content.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The served root lies one level below the temporary directory, so a test can put a file in `dir`
// that exists and can be read and is still outside `root`.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = lbtest::MakeTempDir("static-files");
        // With an empty path, `root` would become the relative "site" and the writes below would
        // land in the working directory; the fatal check leaves SetUp before that.
        ASSERT_FALSE(dir.empty());
        root = dir / "site";
        Write(root / "index.html", "<title>page</title>");
        Write(root / "index.0123456789abcdef.wasm", "wasm");
        Write(root / "index.0123456789abcdef.wasm.gz", "wasm-gzip");
        Write(root / "index.0123456789abcdef.wasm.br", "wasm-brotli");
        files = std::make_unique<StaticFiles>(root);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The defaults stand for headers the client did not send. All four fields are plain text, so
    // the order in the braces is the only thing that keeps a header in its place.
    std::optional<StaticFile> Get(std::string_view path, std::string_view acceptEncoding = "",
                                  std::string_view ifNoneMatch = "", std::string_view ifModifiedSince = "") const {
        return files->Find(StaticRequest{path, acceptEncoding, ifNoneMatch, ifModifiedSince});
    }

    fs::path dir, root;
    std::unique_ptr<StaticFiles> files;
};

// Brotli wins over gzip whatever the order in the header, q=0 refuses a coding, and * takes in
// those not named: "*, br;q=0" leaves gzip. Names match whole and in either case, so "brotli,
// xgzip" asks for neither twin.
TEST_F(StaticFilesTest, TheClientGetsTheBestTwinItAccepts) {
    const struct {
        const char* acceptEncoding;
        const char* body;
        const char* encoding;
    } cases[] = {
        {"", "wasm", ""},
        {"identity", "wasm", ""},
        {"gzip", "wasm-gzip", "gzip"},
        {"gzip, deflate, br", "wasm-brotli", "br"},
        {"br;q=0, gzip", "wasm-gzip", "gzip"},
        {"BR", "wasm-brotli", "br"},
        {"gzip;q=0", "wasm", ""},
        {"*", "wasm-brotli", "br"},
        {"*, br;q=0", "wasm-gzip", "gzip"},
        {"brotli, xgzip", "wasm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acceptEncoding);
        const auto file = Get("/index.0123456789abcdef.wasm", c.acceptEncoding);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->body, c.body);
        EXPECT_EQ(file->contentEncoding, c.encoding);
        // The type describes the unpacked content, so it stays the same for the .gz and .br files;
        // the packing is told by contentEncoding alone.
        EXPECT_EQ(file->contentType, "application/wasm");
    }
    // Each twin is its own version: a validator never stands for another encoding's bytes.
    EXPECT_NE(Get("/index.0123456789abcdef.wasm", "br")->etag, Get("/index.0123456789abcdef.wasm", "gzip")->etag);
    EXPECT_NE(Get("/index.0123456789abcdef.wasm", "gzip")->etag, Get("/index.0123456789abcdef.wasm")->etag);
}

TEST_F(StaticFilesTest, HashedNamesAreKeptForGoodAndTheRestIsRevalidated) {
    // 31536000 seconds are 365 days; immutable tells the browser not to ask again in that time,
    // while no-cache below lets it keep a copy but ask before each use.
    EXPECT_EQ(Get("/index.0123456789abcdef.wasm")->cacheControl, "public, max-age=31536000, immutable");
    EXPECT_EQ(Get("/")->cacheControl, "no-cache");
    EXPECT_EQ(Get("/index.html")->cacheControl, "no-cache");

    // A hash here is a run of hexadecimal digits with . or - before it and a dot after. Eight are
    // enough (0123abcd), seven are not (0123abc); a g in the run, no separator before it or no dot
    // after it also rules a name out.
    const struct {
        const char* name;
        bool hashed;
    } names[] = {
        {"index.0123456789abcdef.wasm", true},
        {"app-0123abcd.js", true},
        {"track1.3f2a9c01.ogg", true},
        {"index.wasm", false},
        {"sw.js", false},
        {"index.0123abc.js", false},
        {"0123456789abcdef.js", false},
        {"deadbeefcafe", false},
        {"index.0123456789abcdeg.js", false},
        {"manifest.webmanifest", false},
        {"icon-192.png", false},
        {"x.aaaaaaaa.", true},
    };
    for (const auto& n : names) EXPECT_EQ(lbserver::IsHashedAssetName(n.name), n.hashed) << n.name;
}

TEST_F(StaticFilesTest, AMatchingValidatorGetsNotModifiedWithoutTheBody) {
    const auto page = Get("/");
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->etag.empty());
    EXPECT_EQ(page->etag.front(), '"');
    EXPECT_FALSE(page->notModified);
    EXPECT_EQ(page->body, "<title>page</title>");

    // The file was written moments ago, so its time lies between these two: one an hour ahead, the
    // other 400 days back.
    const std::string later = lbserver::HttpDate(std::time(nullptr) + 3600);
    const std::string earlier = lbserver::HttpDate(std::time(nullptr) - 3600 * 24 * 400);
    const struct {
        std::string ifNoneMatch, ifModifiedSince;
        bool notModified;
    } cases[] = {
        {page->etag, "", true},
        {"W/" + page->etag, "", true},
        {"\"other\", " + page->etag, "", true},
        {"*", "", true},
        {"\"other\"", "", false},
        {"\"other\"", later, false},  // If-None-Match decides when it is there
        {"", later, true},
        {"", page->lastModified, true},
        {"", earlier, false},
        {"", "yesterday", false},
        {"", "Sun, 06 Nov 1994 08:49:37 UTC", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch + " | " + c.ifModifiedSince);
        const auto file = Get("/", "", c.ifNoneMatch, c.ifModifiedSince);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->notModified, c.notModified);
        EXPECT_EQ(file->body.empty(), c.notModified);
        EXPECT_EQ(file->etag, page->etag);
    }

    // A changed file is a new version: the old validator no longer matches.
    Write(root / "index.html", "<title>page, changed</title>");
    ::utimensat(AT_FDCWD, (root / "index.html").c_str(), nullptr, 0);
    const auto changed = Get("/", "", page->etag);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->notModified);
    EXPECT_EQ(changed->body, "<title>page, changed</title>");
}

TEST_F(StaticFilesTest, ATwinLeadingOutOfTheRootIsNotServed) {
    Write(dir / "outside.txt.gz", "outside-gzip");
    Write(dir / "outside.txt.br", "outside-brotli");
    Write(root / "sub" / "plain.txt", "plain");
    // The link's own path is inside the root and only its target is outside, so comparing path
    // text would not be enough to notice it.
    fs::create_symlink(dir / "outside.txt.gz", root / "sub" / "plain.txt.gz");
    fs::create_symlink(dir / "outside.txt.br", root / "sub" / "plain.txt.br");
    for (const char* accept : {"gzip", "br", "br, gzip"}) {
        const auto file = Get("/sub/plain.txt", accept);
        // A refused twin does not refuse the request: the plain file is still there to send.
        ASSERT_TRUE(file) << accept;
        EXPECT_EQ(file->body, "plain") << accept;
        EXPECT_EQ(file->contentEncoding, "") << accept;
    }
    // A twin linked inside the root is served as the file itself would be.
    Write(root / "packed" / "plain.txt.gz", "inside-gzip");
    fs::create_symlink(root / "packed" / "plain.txt.gz", root / "sub" / "other.txt.gz");
    Write(root / "sub" / "other.txt", "other");
    EXPECT_EQ(Get("/sub/other.txt", "gzip")->body, "inside-gzip");
}

TEST(HttpDate, IsReadBackAsWrittenAndOnlyInItsOneForm) {
    EXPECT_EQ(lbserver::HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(lbserver::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // The second and third are the older date forms of HTTP; the last four break one field each:
    // month, day, hour and weekday name.
    for (const char* bad :
         {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nox 1994 08:49:37 GMT",
          "Sun, 36 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT", "Xyz, 06 Nov 1994 08:49:37 GMT"})
        EXPECT_FALSE(lbserver::ParseHttpDate(bad)) << bad;
}

}  // namespace
