// The SOAP replies of a device's services, however it writes its prefixes,
// and its faults: a refused login must read as such, and everything that is
// not the answer asked for must be an error, never a guess.
#include "discovery/DeviceInformation.h"
#include "discovery/DiscoveryError.h"
#include "discovery/DiscoveryLimits.h"
#include "discovery/MediaProfiles.h"
#include "discovery/MediaServiceAddress.h"
#include "discovery/OnvifRequests.h"
#include "discovery/SafeXmlReader.h"
#include "discovery/SoapEnvelope.h"
#include "discovery/StreamUri.h"
#include "discovery/SystemDateAndTime.h"

#include <gtest/gtest.h>

namespace rure::test {
namespace {

// An envelope whose Body holds `body`; the usual ONVIF namespaces are bound to
// unusual prefixes, and the schema namespace is the default one.
SoapReply reply(const QString& body, int status = 200) {
    return {status,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
                           "xmlns:dev=\"http://www.onvif.org/ver10/device/wsdl\" "
                           "xmlns:med=\"http://www.onvif.org/ver10/media/wsdl\" "
                           "xmlns=\"http://www.onvif.org/ver10/schema\" "
                           "xmlns:err=\"http://www.onvif.org/ver10/error\">"
                           "<e:Header/><e:Body>%1</e:Body></e:Envelope>")
                .arg(body)
                .toUtf8()};
}

SoapReply fault(const QString& subcode, const QString& reason = QStringLiteral("Refused")) {
    return reply(QStringLiteral("<e:Fault><e:Code><e:Value>e:Sender</e:Value>"
                                "<e:Subcode><e:Value>%1</e:Value></e:Subcode></e:Code>"
                                "<e:Reason><e:Text xml:lang=\"en\">%2</e:Text></e:Reason>"
                                "</e:Fault>")
                     .arg(subcode, reason),
                 400);
}

std::optional<DiscoveryError> errorOf(const Error& error) {
    return discoveryErrorOf(error);
}

TEST(SoapReplyTest, ReadsTheAnswersWhateverThePrefixes) {
    const Result<DeviceInformation> information = readDeviceInformation(
        reply("<dev:GetDeviceInformationResponse><dev:Manufacturer> Rure Labs </dev:Manufacturer>"
              "<dev:Model>RT-100</dev:Model><dev:FirmwareVersion>2.1</dev:FirmwareVersion>"
              "</dev:GetDeviceInformationResponse>"));
    ASSERT_TRUE(information.ok()) << information.error().description.toStdString();
    EXPECT_EQ(information.value(), (DeviceInformation{"Rure Labs", "RT-100", "2.1"}));

    const Result<QList<MediaProfile>> profiles = readMediaProfiles(
        reply("<med:GetProfilesResponse>"
              "<med:Profiles token=\"main\" fixed=\"true\"><Name>Main Stream</Name>"
              "<VideoEncoderConfiguration><Encoding>H264</Encoding>"
              "<Resolution><Width>1920</Width><Height>1080</Height></Resolution>"
              "</VideoEncoderConfiguration></med:Profiles>"
              "<med:Profiles token=\"sub\"><Name/></med:Profiles>"
              "<med:Profiles><Name>No token</Name></med:Profiles>"
              "<med:Profiles token=\"odd\"><Name>Odd</Name><VideoEncoderConfiguration>"
              "<Resolution><Width>-5</Width><Height>big</Height></Resolution>"
              "</VideoEncoderConfiguration></med:Profiles>"
              "</med:GetProfilesResponse>"));
    ASSERT_TRUE(profiles.ok()) << profiles.error().description.toStdString();
    ASSERT_EQ(profiles.value().size(), 3);
    EXPECT_EQ(profiles.value().at(0), (MediaProfile{"main", "Main Stream", "H264", 1920, 1080}));
    EXPECT_EQ(profiles.value().at(1).name, "sub") << "a profile without a name goes by its token";
    EXPECT_EQ(profiles.value().at(2), (MediaProfile{"odd", "Odd", "", 0, 0}));

    const Result<QUrl> stream = readStreamUri(
        reply("<med:GetStreamUriResponse><med:MediaUri><Uri>RTSP://admin:old@10.0.0.5:554/live"
              "</Uri></med:MediaUri></med:GetStreamUriResponse>"));
    ASSERT_TRUE(stream.ok()) << stream.error().description.toStdString();
    EXPECT_EQ(stream.value().toString(), "rtsp://10.0.0.5:554/live")
        << "user information the device put in is not kept";

    const Result<std::optional<QUrl>> media = readMediaServiceAddress(
        reply("<dev:GetCapabilitiesResponse><dev:Capabilities><Media>"
              "<XAddr>http://10.0.0.5/onvif/media</XAddr></Media></dev:Capabilities>"
              "</dev:GetCapabilitiesResponse>"));
    ASSERT_TRUE(media.ok());
    EXPECT_EQ(media.value().value_or(QUrl()).toString(), "http://10.0.0.5/onvif/media");
    const Result<std::optional<QUrl>> noMedia = readMediaServiceAddress(
        reply("<dev:GetCapabilitiesResponse><dev:Capabilities/></dev:GetCapabilitiesResponse>"));
    ASSERT_TRUE(noMedia.ok());
    EXPECT_FALSE(noMedia.value().has_value());

    const Result<std::optional<QDateTime>> clock = readSystemDateAndTime(
        reply("<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime><UTCDateTime>"
              "<Time><Hour>23</Hour><Minute>5</Minute><Second>9</Second></Time>"
              "<Date><Year>2031</Year><Month>12</Month><Day>31</Day></Date>"
              "</UTCDateTime></dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>"));
    ASSERT_TRUE(clock.ok());
    EXPECT_EQ(clock.value().value_or(QDateTime()),
              QDateTime(QDate(2031, 12, 31), QTime(23, 5, 9), Qt::UTC));
    const Result<std::optional<QDateTime>> impossible = readSystemDateAndTime(
        reply("<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime><UTCDateTime>"
              "<Time><Hour>25</Hour><Minute>0</Minute><Second>0</Second></Time>"
              "<Date><Year>2031</Year><Month>13</Month><Day>1</Day></Date>"
              "</UTCDateTime></dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>"));
    ASSERT_TRUE(impossible.ok());
    EXPECT_FALSE(impossible.value().has_value());
}

TEST(SoapReplyTest, ARefusedLoginReadsAsSuchAndOtherFaultsAsRefusals) {
    const auto profilesError = [](const SoapReply& answer) {
        const Result<QList<MediaProfile>> read = readMediaProfiles(answer);
        return read.ok() ? std::nullopt : errorOf(read.error());
    };
    EXPECT_EQ(profilesError(fault("err:NotAuthorized")), DiscoveryError::notAuthorized);
    EXPECT_EQ(
        profilesError(reply("<e:Fault xmlns:s=\"http://docs.oasis-open.org/wss/2004/01/"
                            "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><e:Code><e:Value>e:Sender"
                            "</e:Value><e:Subcode><e:Value>s:FailedAuthentication</e:Value>"
                            "</e:Subcode></e:Code></e:Fault>",
                            500)),
        DiscoveryError::notAuthorized);
    EXPECT_EQ(profilesError(SoapReply{401, QByteArray()}), DiscoveryError::notAuthorized);
    EXPECT_EQ(profilesError(SoapReply{401, QByteArray("<html>401</html>")}),
              DiscoveryError::notAuthorized);
    // The prefix resolves to another namespace: a fault, not a refused login.
    EXPECT_EQ(profilesError(reply("<e:Fault xmlns:err=\"urn:elsewhere\"><e:Code><e:Value>e:Sender"
                                  "</e:Value><e:Subcode><e:Value>err:NotAuthorized</e:Value>"
                                  "</e:Subcode></e:Code></e:Fault>",
                                  400)),
              DiscoveryError::deviceFault);
    EXPECT_EQ(profilesError(fault("err:ActionNotSupported")), DiscoveryError::deviceFault);
    EXPECT_EQ(profilesError(fault("nobody:Knows")), DiscoveryError::deviceFault);
    EXPECT_EQ(profilesError(SoapReply{500, QByteArray("Internal error")}),
              DiscoveryError::deviceFault);
    EXPECT_EQ(profilesError(SoapReply{404, QByteArray()}), DiscoveryError::deviceFault);

    const Result<QList<MediaProfile>> withReason =
        readMediaProfiles(fault("err:InvalidArgVal", QStringLiteral("No such profile")));
    ASSERT_FALSE(withReason.ok());
    EXPECT_EQ(withReason.error().description.toStdString(),
              "The camera refused the request. (“No such profile”)");
}

TEST(SoapReplyTest, RefusesAnswersThatAreNotTheOneAskedFor) {
    const QString huge(discovery::textFieldLimit + 1, QLatin1Char('x'));
    const QString hugeAddress = QStringLiteral("rtsp://10.0.0.5/") +
                                QString(discovery::addressFieldLimit, QLatin1Char('a'));
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"another operation's answer",
         [] { return !readMediaProfiles(reply("<dev:GetDeviceInformationResponse/>")).ok(); }},
        {"the right name in the wrong namespace",
         [] { return !readMediaProfiles(reply("<dev:GetProfilesResponse/>")).ok(); }},
        {"an empty body",
         [] {
             return !readDeviceInformation(SoapReply{200, {}}).ok();
         }},
        {"HTML",
         [] {
             return !readDeviceInformation(SoapReply{200, "<html><body/></html>"}).ok();
         }},
        {"truncated",
         [] {
             return !readDeviceInformation(
                         SoapReply{200, reply("<dev:GetDeviceInformationResponse><dev:Model>x"
                                              "</dev:Model></dev:GetDeviceInformationResponse>")
                                            .body.chopped(40)})
                         .ok();
         }},
        {"a huge model",
         [&huge] {
             return !readDeviceInformation(
                         reply(QStringLiteral("<dev:GetDeviceInformationResponse><dev:Model>%1"
                                              "</dev:Model></dev:GetDeviceInformationResponse>")
                                   .arg(huge)))
                         .ok();
         }},
        {"a huge profile name",
         [&huge] {
             return !readMediaProfiles(
                         reply(QStringLiteral("<med:GetProfilesResponse><med:Profiles token=\"a\">"
                                              "<Name>%1</Name></med:Profiles>"
                                              "</med:GetProfilesResponse>")
                                   .arg(huge)))
                         .ok();
         }},
        {"a huge stream address",
         [&hugeAddress] {
             return !readStreamUri(
                         reply(QStringLiteral("<med:GetStreamUriResponse><med:MediaUri><Uri>%1"
                                              "</Uri></med:MediaUri></med:GetStreamUriResponse>")
                                   .arg(hugeAddress)))
                         .ok();
         }},
        {"a stream address that is not RTSP",
         [] {
             return !readStreamUri(reply("<med:GetStreamUriResponse><med:MediaUri>"
                                         "<Uri>http://10.0.0.5/stream</Uri></med:MediaUri>"
                                         "</med:GetStreamUriResponse>"))
                         .ok();
         }},
        {"a stream address without a host",
         [] {
             return !readStreamUri(reply("<med:GetStreamUriResponse><med:MediaUri>"
                                         "<Uri>rtsp:///live</Uri></med:MediaUri>"
                                         "</med:GetStreamUriResponse>"))
                         .ok();
         }},
        {"a Media address that is not HTTP",
         [] {
             return !readMediaServiceAddress(
                         reply("<dev:GetCapabilitiesResponse><dev:Capabilities><Media>"
                               "<XAddr>file:///etc/passwd</XAddr></Media></dev:Capabilities>"
                               "</dev:GetCapabilitiesResponse>"))
                         .ok();
         }},
        {"an entity declared in the reply",
         [] {
             QByteArray body = reply("<dev:GetDeviceInformationResponse><dev:Model>&m;"
                                     "</dev:Model></dev:GetDeviceInformationResponse>")
                                   .body;
             body.replace("?>", "?><!DOCTYPE e:Envelope [<!ENTITY m \"RT\">]>");
             return !readDeviceInformation(SoapReply{200, body}).ok();
         }},
    };
    for (const auto& [what, refused] : cases) {
        EXPECT_TRUE(refused()) << what;
    }
}

TEST(SoapRequestTest, RequestsAreEnvelopesOfTheirOwnOperation) {
    const SoapRequest stream = onvif::getStreamUri(QStringLiteral("a<b&\"c"));
    EXPECT_EQ(stream.action, "http://www.onvif.org/ver10/media/wsdl/GetStreamUri");
    const Result<XmlElement> envelope = readXmlDocument(soapEnvelope(stream));
    ASSERT_TRUE(envelope.ok()) << "a token is escaped";
    const QString soap = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
    const QString media = QStringLiteral("http://www.onvif.org/ver10/media/wsdl");
    const QString schema = QStringLiteral("http://www.onvif.org/ver10/schema");
    const XmlElement* request = envelope.value().descendant(soap, {QStringLiteral("Body")});
    ASSERT_NE(request, nullptr);
    request = request->child(media, QStringLiteral("GetStreamUri"));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->childText(media, QStringLiteral("ProfileToken")), "a<b&\"c");
    const XmlElement* setup = request->child(media, QStringLiteral("StreamSetup"));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->childText(schema, QStringLiteral("Stream")), "RTP-Unicast");
    EXPECT_EQ(
        setup->descendant(schema, {QStringLiteral("Transport"), QStringLiteral("Protocol")})->text,
        "RTSP");

    for (const SoapRequest& deviceRequest :
         {onvif::getSystemDateAndTime(), onvif::getCapabilities(), onvif::getDeviceInformation()}) {
        const Result<XmlElement> read = readXmlDocument(soapEnvelope(deviceRequest));
        ASSERT_TRUE(read.ok());
        const XmlElement* body = read.value().child(soap, QStringLiteral("Body"));
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->children.size(), 1);
        EXPECT_EQ(deviceRequest.action,
                  body->children.at(0).namespaceUri + "/" + body->children.at(0).name);
    }
}

} // namespace
} // namespace rure::test
