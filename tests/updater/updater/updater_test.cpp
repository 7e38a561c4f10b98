#include "updater/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <stop_token>
#include <thread>
#include <vector>

#include "net/http_transport.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "updater/updater/test_signer.h"
#include "updater/updater/test_tls.h"
#include "updater/updater/update_server.h"

namespace brindo {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::TestSigner;
using testing::TestTls;
using testing::UpdateServer;

// Takes each package file it is given (recording its content) from beside `place`.
class RecordingInstaller final : public UpdateInstaller {
 public:
  // `place` is the path of a program that need not exist: install compares only its folder.
  explicit RecordingInstaller(std::filesystem::path place) : place_(std::move(place)) {}
  Status can_install() const override {
    if (refuse) return fail(std::string(kPackageManagerMessage));
    return {};
  }
  Result<std::filesystem::path> package_place() const override { return place_; }
  Result<std::filesystem::path> install(const std::filesystem::path& package) override {
    // A package in the program's own folder can be renamed over it, which works only within one
    // file system.
    EXPECT_EQ(package.parent_path(), place_.parent_path());
    installed.push_back(testing::read_file(package));
    // Taking the package away means that whatever leftovers() finds later was left by the updater
    // itself.
    std::filesystem::remove(package);
    // A path unlike place_, so that a test can tell that the restarter is given what install
    // returned.
    return std::filesystem::path("/opt/Brindo.AppImage");
  }
  bool refuse = false;
  std::vector<std::string> installed;

 private:
  std::filesystem::path place_;
};

class RecordingRestarter final : public AppRestarter {
 public:
  // Only records the program, so the test goes on after an install.
  void restart(const std::filesystem::path& program) override { started.push_back(program); }
  std::vector<std::filesystem::path> started;
};

const std::string kManifestPath = "/brindo/updates/latest.json";
const std::string kTestManifestPath = "/brindo/updates/latest-test.json";
const std::string kPackagePath = "/files/Brindo-0.3.0.AppImage";
// The literal is split because a hex escape takes every hex digit that follows: in one piece, the
// E of ELF would become part of `\x7f`.
const std::string kPackage =
    "\x7f"
    "ELF pretend AppImage of Brindo 0.3.0";

// An update server over real TLS that trusts only a CA made for the test, and a key pair made
// for the test that the updater's settings trust.
class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() : server_(tls_) {
    const std::filesystem::path ca = dir_ / "ca.pem";
    std::ofstream(ca) << tls_.ca_pem();
    // An empty path gives the bare origin, to which the updater adds the manifest's path.
    settings_.server = server_.url("");
    settings_.public_key = signer_.public_key_base64();
    settings_.ca_file = ca;
    // The base for the versions in the tests: 0.3.0 is newer, and 0.2.9 is older since 9 is below
    // 112.
    settings_.running_version = "0.2.112";
  }

  // A manifest offering `version` with the package at kPackagePath.
  std::string manifest(const std::string& version, const std::string& signature,
                       const std::string& url = "") const {
    // An empty `url` stands for the package on this server; another value sends the download
    // elsewhere.
    Json platform{{"url", url.empty() ? server_.url(kPackagePath) : url}, {"signature", signature}};
    return Json{{"version", version},
                {"notes", "Faster sync.\n  And fixes."},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{"linux-x86_64", platform}}}}
        .dump();
  }

  // Serves the good package whatever the signature is. A test that needs another package serves
  // kPackagePath again after this call.
  void offer(const std::string& version, const std::string& signature) {
    server_.serve(kManifestPath, 200, manifest(version, signature));
    server_.serve(kPackagePath, 200, kPackage);
  }

  Status install() { return update_install(settings_, pending_, false, installer_, restarter_); }
  // What lies in the installed program's folder: a package file left behind.
  std::vector<std::string> leftovers() const {
    // The CA files lie in dir_, not here, so a name found in this folder comes from a download.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(place_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // The order of these members matters. The server is built from the finished certificates and
  // stops before they are freed, and installer_ takes its path from place_.
  TempDir dir_;
  TempDir place_;  // where the installed program lies
  TestTls tls_;
  UpdateServer server_;
  TestSigner signer_;
  UpdaterSettings settings_;
  PendingUpdate pending_;
  RecordingInstaller installer_{place_ / "Brindo.AppImage"};
  RecordingRestarter restarter_;
};

TEST_F(UpdaterTest, NewerVersionIsOfferedDownloadedVerifiedAndInstalled) {
  offer("0.3.0", signer_.sign(kPackage));

  auto answer = ASSERT_VALUE(update_check(settings_, pending_, false));
  // The answer holds the version and notes only; the publication date stays in the pending update.
  EXPECT_EQ(answer.dump(), R"({"version":"0.3.0","notes":"Faster sync.\n  And fixes."})");
  ASSERT_TRUE(pending_.get());
  EXPECT_EQ(pending_.get()->pub_date, "2026-12-01T10:00:00Z");

  ASSERT_OK(install());
  ASSERT_EQ(installer_.installed.size(), 1u);
  EXPECT_EQ(installer_.installed[0], kPackage);
  EXPECT_EQ(restarter_.started.front(), "/opt/Brindo.AppImage");
  EXPECT_TRUE(pending_.get()) << "an install does not empty the pending update";
}

TEST_F(UpdaterTest, TestChannelAsksItsOwnManifest) {
  // Only the test channel's manifest is served. The version is a pre-release but still above
  // 0.2.112, because the minor number decides first.
  server_.serve(kTestManifestPath, 200, manifest("0.3.0-beta.1", signer_.sign(kPackage)));
  auto answer = ASSERT_VALUE(update_check(settings_, pending_, true));
  EXPECT_EQ(answer["version"], "0.3.0-beta.1");
  EXPECT_EQ(server_.hits(kManifestPath), 0);
}

TEST_F(UpdaterTest, RunningOrOlderVersionIsNoUpdateAndDropsTheEarlierOne) {
  offer("0.3.0", signer_.sign(kPackage));
  ASSERT_OK(update_check(settings_, pending_, false));
  ASSERT_TRUE(pending_.get());

  for (const std::string version : {"0.2.112", "0.2.9", "0.3.0-rc.1" /* below 0.3.0 only */}) {
    server_.serve(kManifestPath, 200, manifest(version, signer_.sign(kPackage)));
    // 0.3.0-rc.1 is above 0.2.112 and would be offered, so for this case the running version is
    // raised to the release 0.3.0, which is above its own candidates.
    settings_.running_version = version == "0.3.0-rc.1" ? "0.3.0" : "0.2.112";
    auto answer = ASSERT_VALUE(update_check(settings_, pending_, false));
    EXPECT_TRUE(answer.is_null()) << version;
    EXPECT_FALSE(pending_.get()) << version;
  }
  // The last manifest is still being served, so the install's own check finds nothing newer, and
  // nothing is pending to fall back on.
  EXPECT_EQ(install().error().message(), "This is already the latest version");
  EXPECT_TRUE(installer_.installed.empty());
}

TEST_F(UpdaterTest, NoContentMeansNoUpdate) {
  // An empty text is an error to the manifest reader, so this status has to be recognised before
  // the body is read as a manifest.
  server_.serve(kManifestPath, 204, "");
  auto answer = ASSERT_VALUE(update_check(settings_, pending_, false));
  EXPECT_TRUE(answer.is_null());
}

TEST(UpdateInfo, BlankNotesAreNull) {
  Update update;
  update.version = "1.0.0";
  // Notes of nothing but white space count as missing. Other notes keep their outer blanks, as the
  // last case shows.
  update.notes = " \n\t\r\n ";
  EXPECT_EQ(update_info_json(update).dump(), R"({"version":"1.0.0","notes":null})");
  update.notes.reset();
  EXPECT_EQ(update_info_json(update).dump(), R"({"version":"1.0.0","notes":null})");
  update.notes = "  two blanks  ";
  EXPECT_EQ(update_info_json(update)["notes"], "  two blanks  ");
}

TEST_F(UpdaterTest, FailedCheckKeepsThePendingUpdate) {
  offer("0.3.0", signer_.sign(kPackage));
  ASSERT_OK(update_check(settings_, pending_, false));

  // These checks fail by status, by text that is not JSON, and by a manifest without this
  // platform. The last one names 0.4.0, yet the pending 0.3.0 must stay: only a check that
  // succeeds may replace or drop it.
  for (const auto& [status, body, message] : std::vector<std::tuple<int, std::string, std::string>>{
           {500, "", "update endpoint did not respond with a successful status code"},
           {404, "", "update endpoint did not respond with a successful status code"},
           {200, "<html>",
            "failed to deserialize update response: expected value at line 1 column 1"},
           {200,
            R"({"version":"0.4.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
            "the platform `linux-x86_64` was not found in the update's `platforms` object"}}) {
    // Only the manifest is replaced. The good package is still served, which the install at the
    // end needs.
    server_.serve(kManifestPath, status, body);
    auto answer = update_check(settings_, pending_, false);
    ASSERT_FALSE(answer) << status;
    EXPECT_EQ(answer.error().message(), message);
    EXPECT_TRUE(pending_.get());
  }
  // The install's own check fails the same way; the update found earlier is installed.
  ASSERT_OK(install());
  EXPECT_EQ(installer_.installed.size(), 1u);
}

TEST_F(UpdaterTest, InstallRightAfterStartChecksFirst) {
  offer("0.3.0", signer_.sign(kPackage));
  // Nothing is pending yet, so the update can come only from the check that the install makes
  // itself.
  ASSERT_OK(install());
  EXPECT_EQ(installer_.installed.size(), 1u);
}

TEST_F(UpdaterTest, FailedDownloadLeavesTheUpdatePending) {
  offer("0.3.0", signer_.sign(kPackage));
  // Replaces the package answer that offer set up, while the manifest stays good.
  server_.serve(kPackagePath, 404, "");
  auto failed = install();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Download request failed with status: 404 Not Found");
  EXPECT_TRUE(pending_.get());

  server_.serve(kPackagePath, 200, kPackage);
  ASSERT_OK(install());
  // One request for each install: the failed download is not tried again within the same call.
  EXPECT_EQ(server_.hits(kPackagePath), 2);
  EXPECT_EQ(installer_.installed.size(), 1u);
}

TEST_F(UpdaterTest, NotAnAppImageSaysUpdatesComeFromThePackageManager) {
  offer("0.3.0", signer_.sign(kPackage));
  // The manifest, signature and package are all good, so the refusal can come only from the
  // installer.
  installer_.refuse = true;
  auto failed = install();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), kPackageManagerMessage);
  EXPECT_EQ(server_.hits(kPackagePath), 0) << "nothing is downloaded";
}

TEST_F(UpdaterTest, ServerNotSignedByTheTrustedAuthorityIsRefused) {
  offer("0.3.0", signer_.sign(kPackage));
  TestTls other;
  std::ofstream(dir_ / "other.pem") << other.ca_pem();
  // The server keeps its certificate from tls_, while the settings now trust the CA of `other`.
  // Both CAs bear the same name, so only their keys tell them apart. The handshake fails, and the
  // request never reaches the handler that counts.
  settings_.ca_file = dir_ / "other.pem";
  EXPECT_FALSE(update_check(settings_, pending_, false));
  EXPECT_EQ(server_.hits(kManifestPath), 0);
}

// Every defect of the signature or the package refuses the update and installs nothing.
TEST_F(UpdaterTest, EveryTamperingIsRefused) {
  // Has a random key id of its own, which is why the expected message speaks of another key and
  // not of a signature that does not match.
  TestSigner other_key;
  std::string flipped = kPackage;
  // Index 5 is the `p` of `pretend`, after the escape, `ELF` and a blank. Flipping its lowest bit
  // makes it `q`, so the size stays the same and only the signature can tell.
  flipped[5] ^= 0x01;
  TestSigner::Options edited;
  // Changes the text after signing, so the package's signature still matches and only the one over
  // the trusted comment fails.
  edited.trusted_comment_shown = "timestamp:1765000000\tfile:Brindo.AppImage\tprehashed\tedited";
  TestSigner::Options legacy;
  // Differs from the accepted `ED` by case alone, so the comparison has to be exact.
  legacy.algorithm = "Ed";
  TestSigner::Options unknown;
  unknown.algorithm = "XY";

  struct Case {
    std::string name;
    std::string manifest;
    std::string package;
    std::string message;
  };
  const std::string key_id_text = "the update is signed with another key";
  // Each row has a single defect, so its message shows which check caught it. The truncated file
  // is valid Base64 but holds only the first of the four lines. The http row is correctly signed,
  // so its address alone is at fault.
  const std::vector<Case> cases = {
      {"flipped byte", manifest("0.3.0", signer_.sign(kPackage)), flipped,
       "the update's signature does not match the package"},
      {"another key", manifest("0.3.0", other_key.sign(kPackage)), kPackage, key_id_text},
      {"edited trusted comment", manifest("0.3.0", signer_.sign(kPackage, edited)), kPackage,
       "the update's trusted comment does not match its signature"},
      {"legacy algorithm", manifest("0.3.0", signer_.sign(kPackage, legacy)), kPackage,
       "the update is signed with an unsupported algorithm"},
      {"unknown algorithm", manifest("0.3.0", signer_.sign(kPackage, unknown)), kPackage,
       "the update is signed with an unsupported algorithm"},
      {"signature not Base64", manifest("0.3.0", "not base64!"), kPackage,
       "the update's signature is malformed"},
      {"truncated signature file", manifest("0.3.0", testing::base64("untrusted comment: x\n")),
       kPackage, "the update's signature is malformed"},
      {"http download", manifest("0.3.0", signer_.sign(kPackage), "http://127.0.0.1:1/x"), kPackage,
       "the update's download address must use https"},
  };
  // The rows share one fixture, so a package installed or left behind by one would show up in the
  // rows after it as well.
  for (const Case& c : cases) {
    server_.serve(kManifestPath, 200, c.manifest);
    server_.serve(kPackagePath, 200, c.package);
    auto failed = install();
    ASSERT_FALSE(failed) << c.name;
    EXPECT_TRUE(failed.error().message().starts_with(c.message))
        << c.name << ": " << failed.error().message();
    EXPECT_TRUE(installer_.installed.empty()) << c.name;
    EXPECT_TRUE(restarter_.started.empty()) << c.name;
    // A flipped byte shows only once the whole package has been hashed, so by then there is a file
    // to remove.
    EXPECT_TRUE(leftovers().empty()) << c.name;
  }
}

// The package goes to a file as it arrives, never whole into memory, under the settings' cap:
// a Content-Length above it is refused before the body is read, a body without one once it
// passes the cap, and the refused file is removed.
TEST_F(UpdaterTest, ThePackageIsStreamedToAFileUnderItsCap) {
  offer("0.3.0", signer_.sign(kPackage));
  // The cap is inclusive: a package of exactly this size passes, and with a cap one byte lower the
  // same package is refused.
  settings_.max_package_bytes = kPackage.size();
  ASSERT_OK(install());
  EXPECT_EQ(installer_.installed, std::vector<std::string>{kPackage});

  settings_.max_package_bytes = kPackage.size() - 1;
  auto refused = install();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the reply is larger than the updater accepts");

  // A header saying a terabyte is refused at once: the server sends no byte of its body, and a
  // download that waited for one would end only at the stall time-out, with another message.
  settings_.max_package_bytes = std::size_t{1} << 20;
  settings_.stall_timeout = std::chrono::seconds(30);
  // Declares 1 TiB against a cap of 1 MiB. The shift needs size_t, as an int is too narrow for 40
  // places.
  server_.serve_held(kPackagePath, std::size_t{1} << 40);
  refused = install();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the reply is larger than the updater accepts");

  // The zeros come in pieces of 64 KiB, so 16 of them just fill the cap and the next one passes
  // it.
  server_.serve_endless(kPackagePath);  // no length, no end
  refused = install();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the reply is larger than the updater accepts");
  // The one package is from the first install; the three refusals added none.
  EXPECT_EQ(installer_.installed.size(), 1u);
  EXPECT_TRUE(leftovers().empty());
}

// Quitting during a download: the stop ends it at once (the server would hold it until the
// stall time-out, ten minutes), no package is left behind and the update stays pending; a
// check after the stop sends nothing.
TEST_F(UpdaterTest, TheStopEndsADownloadInFlightAndRefusesLaterTransfers) {
  offer("0.3.0", signer_.sign(kPackage));
  ASSERT_VALUE(update_check(settings_, pending_, false));
  // Declares the package's true size, so the header gives no reason to refuse and the download
  // goes on to wait for the body.
  server_.serve_held(kPackagePath, kPackage.size());
  settings_.stall_timeout = std::chrono::seconds(600);
  std::stop_source stop;
  // Set before the other thread starts, because the install reads the settings without a lock.
  settings_.stop = stop.get_token();
  // A future from std::async waits in its destructor, so the install cannot outlive the fixture it
  // works on.
  auto installing = std::async(std::launch::async, [this] { return install(); });
  // Waits up to 12000 times 5 ms, which is 60 seconds, until the package is asked for. A stop
  // before that would not meet a download in flight.
  for (int i = 0; i < 12000 && server_.hits(kPackagePath) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server_.hits(kPackagePath), 1);
  stop.request_stop();
  // A minute is far below the stall time-out of 600 seconds, so being ready by then shows that the
  // stop ended the download.
  ASSERT_EQ(installing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto stopped = installing.get();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), ErrorKind::kStopped);
  EXPECT_TRUE(pending_.get());
  EXPECT_TRUE(installer_.installed.empty());
  EXPECT_TRUE(leftovers().empty());

  // The settings still hold the same token, and a stop once requested cannot be taken back.
  auto checked = update_check(settings_, pending_, false);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), kTransferStoppedMessage);
  // The first check and the install's own make two; the check after the stop adds none.
  EXPECT_EQ(server_.hits(kManifestPath), 2);
}

TEST_F(UpdaterTest, HttpEndpointOverrideIsRefusedWithoutARequest) {
  // The override counts only with a database set. Without this line the check would go to the
  // fixture's https server.
  ScopedEnv db("BRINDO_DB", "/tmp/test.db");
  ScopedEnv url("BRINDO_UPDATE_URL", "http://127.0.0.1:1/latest.json");
  auto answer = update_check(settings_, pending_, false);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "the update endpoint must use https");
}

}  // namespace
}  // namespace brindo
