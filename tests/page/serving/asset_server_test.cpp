/*
 * Packs a few small pages with zlib in memory and asks serve_asset for them by request path,
 * checking which file answers, its type and its inflated bytes. The fixture keeps keys, types,
 * plain sizes and packed bytes in parallel vectors, one index per file, and assets() joins them
 * into the set that each lookup receives. The last two tests need no files: one passes an empty
 * set, the other reads the policy string.
 */
#include "page/asset_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace brindo {
namespace {

// A small asset set built the way the build embeds files.
class AssetSetFixture : public ::testing::Test {
 protected:
  void add(std::string key, std::string type, const std::string& plain) {
    // compressBound gives the worst-case length; compress then overwrites size with the length
    // really written, and the resize below trims the buffer to it.
    uLongf size = compressBound(plain.size());
    auto& packed = packed_.emplace_back(size);
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    packed.resize(size);
    keys_.push_back(std::move(key));
    types_.push_back(std::move(type));
    sizes_.push_back(plain.size());
  }
  AssetSet assets() {
    // Without the clear, a second call, as in the loop over the path cases, would list every file
    // twice.
    assets_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      // The entry points into packed_, so that buffer must outlive its use.
      assets_.push_back({keys_[i], types_[i], packed_[i].data(), packed_[i].size(), sizes_[i]});
    }
    return assets_;
  }
  void SetUp() override {
    // The index page stays first: the broken-stream test alters entry 0 and then requests "/".
    add("/index.html", "text/html", "<!doctype html><div id=root></div>");
    add("/assets/app.js", "text/javascript", "console.log(1)");
    add("/assets/app.css", "text/css", "body{}");
    add("/help.html", "text/html", "help");
    add("/docs/index.html", "text/html", "docs");
  }

  std::vector<std::string> keys_, types_;
  std::vector<std::size_t> sizes_;
  std::vector<std::vector<unsigned char>> packed_;
  std::vector<EmbeddedAsset> assets_;
};

TEST_F(AssetSetFixture, RequestPathsFindTheirFileByTheFallbackRules) {
  // "%61" decodes to "a", "/help" gains ".html", "/docs" gains "/index.html", and paths that match
  // nothing, even the incomplete escape "/%", get the index page.
  const struct {
    const char* path;
    const char* key;
    const char* type;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/assets/app.css/", "/assets/app.css", "text/css"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/%61pp.js", "/assets/app.js", "text/javascript"},
      {"/help", "/help.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/no/such/file.png", "/index.html", "text/html"},
      {"/nothing", "/index.html", "text/html"},
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/%", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto response = serve_asset(assets(), c.path);
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(response->key, c.key) << c.path;
    EXPECT_EQ(response->content_type, c.type) << c.path;
  }
}

TEST_F(AssetSetFixture, TheFileIsServedWholeAndUnchanged) {
  auto response = serve_asset(assets(), "/");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "<!doctype html><div id=root></div>");
}

TEST_F(AssetSetFixture, ABrokenStreamFailsInsteadOfServingGarbage) {
  AssetSet set = assets();
  std::vector<EmbeddedAsset> broken(set.begin(), set.end());
  // The stream still inflates to 34 bytes while the entry now claims 35, so the lookup must return
  // an error.
  broken[0].size += 1;
  auto response = serve_asset(broken, "/");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "embedded page file /index.html does not inflate");
}

TEST(AssetServer, ASetWithoutIndexPageAnswersNothing) {
  EXPECT_FALSE(serve_asset(AssetSet{}, "/"));
}

TEST(AssetServer, ThePolicyAllowsOnlyThePagesOwnFiles) {
  EXPECT_NE(kPageContentSecurityPolicy.find("script-src 'self'"), std::string_view::npos);
  // One substring search rules out both 'unsafe-inline' and 'unsafe-eval', in any directive.
  EXPECT_EQ(kPageContentSecurityPolicy.find("unsafe"), std::string_view::npos);
}

}  // namespace
}  // namespace brindo
