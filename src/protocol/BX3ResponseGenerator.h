#pragma once

#include "protocol/Bx3ProtocolMessage.h"
#include "runtime/String.h"

class NotificationRequest;
class ProtocolNotification;

// Writes every text the BX3 server sends: the reply to a finished request
// and the CHG/NEW/DEL notification lines. Every line ends in CR LF; values
// are escaped, a CALL result is sent as the method wrote it.
class BX3ResponseGenerator
{
public:
    BX3ResponseGenerator();
    virtual ~BX3ResponseGenerator();

    void init(Bx3ProtocolMessage* message);
    // Stores the reply as the message's response text; a successful SERVICE
    // keeps the text its handler set.
    void generateResponse(Bx3ProtocolMessage* message);
    const String& getResponse() const { return response_; }

    void generateResponseSignature(bool opening);
    void generateResponseChildNodes(bool manual);
    void generateResponseProperties(bool manual);
    void generateResponseMethods(bool manual);
    void generateResponseMethodCall();
    void generateResponseSubscribe(bool opened);
    void generateErrorResponse(BX3ErrorPrefixType_t prefix);

    void responseAddPrefix(const char* text);
    void responseAddPropertyPrefix(bool readOnly);
    void responseAddNodePath();
    void responseAddNodePath(const char* text);
    void responseAddPropertyName();
    void responseAddPropertyName(const char* text);
    void responseAddMethodName();
    void responseAddMethodName(const char* text);
    void responseAddMethodCallRetVal();
    void responseAddPropertyValue(char* text, bool filter);
    void responseAddManual();
    void responseAddNodeName(const char* text);

    // Drops, in place, every byte that is neither printable ASCII nor tab,
    // LF or CR. Returns the length the text had before.
    static unsigned int filterForbiddenCharactersInPlace(char* text);

    // Builds one notification line into the notification's response text.
    static void generateNotification(const NotificationRequest* request,
                                     ProtocolNotification* notification);

private:
    void endLine();

    Bx3ProtocolMessage* message_;
    String response_;
};
