#include "updates/download_update.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "updates/http/http_status.h"

namespace pellucora::updates {
namespace {

using testing_support::FakeHttp;

using testing_support::context_with_endpoints;

PendingUpdate pending() {
  PendingUpdate update;
  update.download_url = url::parse("https://dl.example/p.deb").value();
  return update;
}

// Downloads `update` with a context of this build whose settings accept any host name.
Result<std::string> download(const PendingUpdate& update, FakeHttp& http) {
  UpdaterContext context = context_with_endpoints({"https://releases.example/latest.json"});
  context.settings.dangerous_accept_invalid_hostnames = true;
  return download_update(context, update, http.factory());
}

TEST(DownloadUpdate, ReturnsTheWholeBodyAndAsksForOctetStream) {
  FakeHttp http;
  std::string body(100000, 'x');
  body[0] = '\0';
  http.answer(FakeHttp::status(200, body));
  auto package = download(pending(), http);
  ASSERT_TRUE(package) << package.error().message;
  EXPECT_EQ(*package, body);
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(http.requests()[0].url, "https://dl.example/p.deb");
  EXPECT_EQ(http.requests()[0].headers, (Headers{{"Accept", "application/octet-stream"}}));
  EXPECT_TRUE(http.requests()[0].settings.accept_invalid_hostnames) << "configured from the context";
  EXPECT_FALSE(http.requests()[0].settings.accept_invalid_certs);
}

TEST(DownloadUpdate, TransportAndReceiveFailuresGiveTheClientsMessage) {
  FakeHttp http;
  http.answer(FakeHttp::transport_failure(
      "SSL certificate problem: unable to get local issuer certificate"));
  EXPECT_EQ(download(pending(), http).error().message,
            "SSL certificate problem: unable to get local issuer certificate");
  http.answer(FakeHttp::body_failure(200, "Recv failure: Connection reset by peer"));
  EXPECT_EQ(download(pending(), http).error().message,
            "Recv failure: Connection reset by peer");
  http.refuse_clients("no client");
  EXPECT_EQ(download(pending(), http).error().message, "no client");
}

TEST(DownloadUpdate, PackageLongerThanTheContextsLimitIsRefused) {
  UpdaterContext context = context_with_endpoints({"https://releases.example/latest.json"});
  context.largest_package = std::uint64_t{64} << 20;
  FakeHttp http;
  http.answer(FakeHttp::status(200, std::string((64u << 20) + 1, 'x')));
  auto refused = download_update(context, pending(), http.factory());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the update package is larger than 64 MiB");
  EXPECT_EQ(http.requests()[0].limit.bytes, 64u << 20);

  http.answer(FakeHttp::status(200, std::string(64u << 20, 'x')));
  auto taken = download_update(context, pending(), http.factory());
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_EQ(taken->size(), 64u << 20);
}

struct StatusCase {
  const char* name;
  long status;
  std::string_view message;
};

class DownloadUpdateStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(DownloadUpdateStatus, OutsideTheSuccessRangeFails) {
  FakeHttp http;
  http.answer(FakeHttp::status(GetParam().status, "error page"));
  auto package = download(pending(), http);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadUpdateStatus,
    testing::Values(
        StatusCase{"not_found", 404, "`Download request failed with status: 404 Not Found`"},
        StatusCase{"forbidden", 403, "`Download request failed with status: 403 Forbidden`"},
        StatusCase{"server_error", 500,
                   "`Download request failed with status: 500 Internal Server Error`"},
        StatusCase{"not_modified", 304, "`Download request failed with status: 304 Not Modified`"},
        StatusCase{"too_many_requests", 429,
                   "`Download request failed with status: 429 Too Many Requests`"},
        StatusCase{"unregistered", 499,
                   "`Download request failed with status: 499 <unknown status code>`"},
        StatusCase{"teapot_is_unregistered", 418,
                   "`Download request failed with status: 418 <unknown status code>`"},
        StatusCase{"beyond_the_range", 600,
                   "`Download request failed with status: 600 <unknown status code>`"},
        StatusCase{"informational", 199,
                   "`Download request failed with status: 199 <unknown status code>`"}),
    testing_support::CaseName());

TEST(DownloadUpdateStatusRange, EveryTwoHundredIsSuccess) {
  for (long status : {200L, 203L, 204L, 206L, 299L}) {
    FakeHttp http;
    http.answer(FakeHttp::status(status, "b"));
    EXPECT_TRUE(download(pending(), http)) << status;
  }
}

TEST(ReasonPhrase, RegistryNames) {
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(203), "203 Non-Authoritative Information");
  EXPECT_EQ(status_text(413), "413 Content Too Large");
  EXPECT_EQ(status_text(422), "422 Unprocessable Content");
  EXPECT_EQ(status_text(511), "511 Network Authentication Required");
  EXPECT_EQ(status_text(100), "100 Continue");
  EXPECT_FALSE(reason_phrase(306));
}

}  // namespace
}  // namespace pellucora::updates
