// The relay's two decisions, on recorded exchanges: which packets close a
// picture, and how the engine's requests reach the camera.
#include "engine/relay/DigestAuthorization.h"
#include "engine/relay/PictureEnds.h"
#include "engine/relay/RelayRoute.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace rure::rtsp {
namespace {

const std::string describeAnswer =
    "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Base: rtsp://10.0.0.7:554/live/\r\n"
    "Content-Length: 168\r\n\r\n"
    "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=1\r\n"
    "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 MPEG4-GENERIC/16000\r\na=control:trackID=2\r\n"
    "m=video 0 RTP/AVP 98\r\na=rtpmap:98 H265/90000\r\na=control:trackID=3\r\n";

std::string setup(int sequence, const std::string& track) {
    return "SETUP rtsp://10.0.0.7:554/live/" + track +
           " RTSP/1.0\r\nCSeq: " + std::to_string(sequence) + "\r\n\r\n";
}

std::string setupAnswer(int sequence, int channel) {
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(sequence) +
           "\r\nTransport: RTP/AVP/TCP;unicast;interleaved=" + std::to_string(channel) + "-" +
           std::to_string(channel + 1) + "\r\n\r\n";
}

std::string frame(int channel, int payloadType, bool marker, std::uint32_t timestamp) {
    std::string f = {'$',
                     static_cast<char>(channel),
                     0,
                     14,
                     static_cast<char>(0x80),
                     static_cast<char>(payloadType | (marker ? 0x80 : 0)),
                     0x12,
                     0x34};
    for (int shift = 24; shift >= 0; shift -= 8) {
        f += static_cast<char>(timestamp >> shift);
    }
    f += std::string("\xaa\xbb\xcc\xdd\x41\x9a", 6);
    return f;
}

TEST(PictureEnds, ClosesVideoPicturesAtTheirMarkerOnly) {
    PictureEnds ends;
    ends.request("DESCRIBE rtsp://10.0.0.7:554/live RTSP/1.0\r\nCSeq: 2\r\n\r\n");
    ends.answer(describeAnswer);
    for (const auto& [sequence, track, channel] :
         {std::tuple{3, "trackID=1", 0}, {4, "trackID=2", 2}, {5, "trackID=3", 4}}) {
        ends.request(setup(sequence, track));
        ends.answer(setupAnswer(sequence, channel));
    }

    const struct {
        const char* name;
        std::string frame;
        std::optional<std::string> delimiter;
    } cases[] = {
        {"H.264 packet inside a picture", frame(0, 96, false, 1000), std::nullopt},
        {"H.264 marker packet", frame(0, 96, true, 1000),
         std::string("$\0\0\x0e\x80\x60\x12\x34\0\0\x03\xe9\xaa\xbb\xcc\xdd\x09\xf0", 18)},
        {"sound with the marker bit", frame(2, 97, true, 1000), std::nullopt},
        {"RTCP on the odd channel", frame(1, 72, true, 1000), std::nullopt},
        {"another payload type on the video channel", frame(0, 99, true, 2000), std::nullopt},
        {"H.265 marker packet", frame(4, 98, true, 5000),
         std::string("$\x04\0\x0f\x80\x62\x12\x34\0\0\x13\x89\xaa\xbb\xcc\xdd\x46\x01\x50", 19)},
        {"next H.264 picture", frame(0, 96, true, 4000),
         std::string("$\0\0\x0e\x80\x60\x12\x34\0\0\x0f\xa1\xaa\xbb\xcc\xdd\x09\xf0", 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ends.delimiterAfter(c.frame), c.delimiter);
    }

    // A camera that marks the end of a picture too soon is no longer closed.
    EXPECT_EQ(ends.delimiterAfter(frame(0, 96, false, 4000)), std::nullopt);
    EXPECT_TRUE(ends.stopped());
    EXPECT_EQ(ends.delimiterAfter(frame(0, 96, true, 7000)), std::nullopt);
}

TEST(PictureEnds, LeavesStreamsItCannotMatchAlone) {
    const struct {
        const char* name;
        std::string setupTrack;
        std::string answerSequence;
        const char* status;
    } cases[] = {
        {"SETUP of a track the SDP does not name", "trackID=9", "3", "200 OK"},
        {"refused SETUP", "trackID=1", "3", "461 Unsupported Transport"},
        {"answer to another request", "trackID=1", "8", "200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureEnds ends;
        ends.request("DESCRIBE rtsp://10.0.0.7:554/live RTSP/1.0\r\nCSeq: 2\r\n\r\n");
        ends.answer(describeAnswer);
        ends.request(setup(3, c.setupTrack));
        ends.answer(std::string("RTSP/1.0 ") + c.status + "\r\nCSeq: " + c.answerSequence +
                    "\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n\r\n");
        EXPECT_FALSE(ends.closesPictures());
        EXPECT_EQ(ends.delimiterAfter(frame(0, 96, true, 1000)), std::nullopt);
    }
}

TEST(RelayRoute, ReachesTheCameraAsTheEngineWouldDirectly) {
    const struct {
        const char* address;
        std::optional<std::string> playerAddress;
        const char* requestUri; // what the engine then sends, as the camera must see it
        const char* cameraUri;
    } cases[] = {
        {"rtsp://u:p@192.168.1.20/Streaming/101?x=1", "rtsp://u:p@127.0.0.1:4000/Streaming/101?x=1",
         "rtsp://127.0.0.1:4000/Streaming/101?x=1", "rtsp://192.168.1.20:554/Streaming/101?x=1"},
        {"RTSP://10.1.2.3:8554", "RTSP://127.0.0.1:4000", "RTSP://127.0.0.1:4000/",
         "RTSP://10.1.2.3:8554/"},
        {"rtsp://[fd00::5]:1554/a", "rtsp://127.0.0.1:4000/a", "rtsp://127.0.0.1:4000/a",
         "rtsp://[fd00::5]:1554/a"},
        // Answers name the camera itself from here on: passed on as they are.
        {"rtsp://10.1.2.3/a", "rtsp://127.0.0.1:4000/a", "rtsp://10.1.2.3:554/a/trackID=1",
         "rtsp://10.1.2.3:554/a/trackID=1"},
        {"rtsp://front-door.local/a", "rtsp://127.0.0.1:4000/a", "rtsp://127.0.0.1:4000/a",
         "rtsp://front-door.local:554/a"},
        {"rtsp://camera%20one/a", std::nullopt, "", ""},
        {"rtsp://10.1.2.3:0/a", std::nullopt, "", ""},
        {"rtsp://10.1.2.3:99999/a", std::nullopt, "", ""},
        {"rtsp://[fe80::1%25eth0]/a", std::nullopt, "", ""},
        {"http://10.1.2.3/a", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<RelayRoute> route = RelayRoute::forCamera(c.address, 4000);
        ASSERT_EQ(route.has_value(), c.playerAddress.has_value());
        if (!route) {
            continue;
        }
        EXPECT_EQ(route->playerAddress(), *c.playerAddress);
        const std::string body = "v=0\r\n";
        EXPECT_EQ(route->requestForCamera(std::string("OPTIONS ") + c.requestUri +
                                          " RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 5\r\n\r\n" +
                                          body),
                  std::string("OPTIONS ") + c.cameraUri +
                      " RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 5\r\n\r\n" + body);
    }
}

TEST(RelayRoute, MakesADigestAuthorizationAgainForTheCamerasUri) {
    const RelayRoute route = *RelayRoute::forCamera("rtsp://admin:p%40ss@10.0.0.9/live", 4000);
    const std::string relayUri = "rtsp://127.0.0.1:4000/live";
    const std::string cameraUri = "rtsp://10.0.0.9:554/live";
    const auto authorization = [](const std::string& password, const std::string& uri,
                                  bool withQop) {
        const std::string response =
            digestResponse("admin", "cam", password, "n1", "DESCRIBE", uri, "",
                           withQop ? "auth" : "", "00000001", "c0ffee");
        std::string value = "Digest username=\"admin\", realm=\"cam\", nonce=\"n1\", uri=\"" + uri +
                            "\", response=\"" + response + "\"";
        if (withQop) {
            value += ", qop=auth, nc=00000001, cnonce=\"c0ffee\"";
        }
        return value;
    };
    const auto request = [&](const std::string& uri, const std::string& value) {
        return "DESCRIBE " + uri + " RTSP/1.0\r\nCSeq: 2\r\nAuthorization: " + value + "\r\n\r\n";
    };
    // The engine may use the password as written or decoded.
    for (const std::string& password : {std::string("p%40ss"), std::string("p@ss")}) {
        for (const bool withQop : {false, true}) {
            SCOPED_TRACE(password + (withQop ? " with qop" : ""));
            EXPECT_EQ(route.requestForCamera(
                          request(relayUri, authorization(password, relayUri, withQop))),
                      request(cameraUri, authorization(password, cameraUri, withQop)));
        }
    }
    // One the relay cannot make again goes as it came: the camera refuses it.
    const std::string wrong = authorization("other", relayUri, false);
    EXPECT_EQ(route.requestForCamera(request(relayUri, wrong)), request(cameraUri, wrong));
}

} // namespace
} // namespace rure::rtsp
