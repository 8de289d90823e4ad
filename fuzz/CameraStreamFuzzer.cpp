// What a camera sends the relay (answers, an SDP, interleaved packets) and
// what the engine asks through it: whatever arrives, units are cut inside the
// data, a delimiter is a whole interleaved frame on the packet's channel, and
// a request stays one message.
#include "FuzzInput.h"

#include "engine/relay/PictureEnds.h"
#include "engine/relay/RelayRoute.h"
#include "engine/relay/RtspUnits.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rure::rtsp;
    using rure::fuzz::require;
    const QByteArray bytes = rure::fuzz::bytes(data, size);
    std::string_view rest(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    PictureEnds ends;
    ends.request("DESCRIBE rtsp://10.0.0.7:554/live RTSP/1.0\r\nCSeq: 2\r\n\r\n");
    for (int sequence = 3; sequence < 6; ++sequence) {
        ends.request("SETUP rtsp://10.0.0.7:554/live/trackID=" + std::to_string(sequence - 2) +
                     " RTSP/1.0\r\nCSeq: " + std::to_string(sequence) + "\r\n\r\n");
    }
    const std::optional<RelayRoute> route =
        RelayRoute::forCamera("rtsp://u:p%40@10.0.0.7/live", 4000);
    require(route.has_value(), "an IP camera has a route");
    for (;;) {
        const Split split = splitUnit(rest);
        if (split.status != SplitStatus::unit) {
            break;
        }
        require(split.length > 0 && split.length <= rest.size(), "a unit lies inside the data");
        const std::string_view unit = rest.substr(0, split.length);
        if (split.kind == UnitKind::message) {
            ends.answer(unit);
            const std::string request = route->requestForCamera(unit);
            const Split again = splitUnit(request);
            require(again.status == SplitStatus::unit && again.length == request.size(),
                    "a request stays one whole message");
        } else if (const std::optional<std::string> delimiter = ends.delimiterAfter(unit)) {
            require(delimiter->size() >= 4 && splitUnit(*delimiter).length == delimiter->size() &&
                        (*delimiter)[1] == unit[1],
                    "a delimiter is one whole frame on the packet's channel");
        }
        rest.remove_prefix(split.length);
    }
    return 0;
}
