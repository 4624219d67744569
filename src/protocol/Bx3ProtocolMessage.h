#pragma once

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/NodePath.h"
#include "objecttree/PropertyDescriptorList.h"
#include "protocol/BX3CommandType.h"
#include "protocol/Bx3ProtocolParser.h"
#include "protocol/ProtocolMessage.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>

class ServiceCommandHandler;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_BX3_MESSAGES_NOT_KEPT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_BX3_MESSAGES_NOT_KEPT 1
#endif
#ifndef ZARN_BX3_MESSAGES_NOT_KEPT
#define ZARN_BX3_MESSAGES_NOT_KEPT 0
#endif

// Which error line a failed request gets.
enum BX3ErrorPrefixType_t : unsigned int {
    BX3_ERROR_PREFIX_NONE = 0,
    BX3_ERROR_PREFIX_SYNTAX = 1,
    BX3_ERROR_PREFIX_COMMAND = 2,
    BX3_ERROR_PREFIX_NODE = 3,
    BX3_ERROR_PREFIX_PROPERTY = 4,
    BX3_ERROR_PREFIX_METHOD = 5,
};

// One BX3 request from its arrival to its reply: the fields the parser
// fills, the results of running it against the tree, and the error that
// stopped it. Final: a kept message is reused as this class.
class Bx3ProtocolMessage final : public ProtocolMessage
{
public:
    static constexpr unsigned int kSignatureLength = Bx3ProtocolParser::kSignatureLength;

    // Result lists per node, keyed by the node's full path; a reply over
    // several nodes lists them in byte order of their paths. Held in the
    // map's entries: one allocation per listed node, not two.
    template <typename List>
    using ListsByPath = std::map<String, List>;

    // The one process-wide handler of SERVICE requests.
    static ServiceCommandHandler* serviceCommandHandler;

    // Request messages kept for reuse (16 clients with 16 requests in
    // flight each); a burst beyond them is deleted.
    static constexpr std::size_t kMaxKeptMessages = 256;
    static constexpr bool kKeepsMessages = ZARN_BX3_MESSAGES_NOT_KEPT == 0;

    Bx3ProtocolMessage(const char* text, ProtocolClient* owner);
    ~Bx3ProtocolMessage() override;

    // The message of a request just received: one that dispose() kept, made
    // as new (its texts, lists and result entries keep their memory), or a
    // new one.
    static Bx3ProtocolMessage* create(const char* text, ProtocolClient* owner);
    // Keeps the message for create(); deletes it when enough are kept. In a
    // build with the address sanitizer it is always deleted, so that a use
    // after the end is still reported.
    void dispose() override;

    // Every request is one: their memory is reused (MessageBlockPool).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // Runs the request; false when it stored an error code and prefix.
    bool execute() override;
    // What a run stored (error, result lists, method result, manual), before
    // the request runs again after a wait; the parsed fields stay.
    void clearResults();
    // Parses the request where it arrives (BX3CommandParser on a parser of
    // the calling thread's), so that its processor only runs it; the
    // command path is taken first, as the parser cuts the text.
    void parseOnArrival();
    bool isParsed() const { return parsed_; }
    Bx3ErrorCodes_t getParseResult() const { return parseResult_; }
    Bx3ProtocolMessage* asBx3Message() override { return this; }

    // Filled by the parser.
    void setCommandType(BX3CommandType type) { commandType_ = type; }
    void setSignature(const char* text);
    void setNodePath(const char* text)
    {
        nodePath_.setValue(text, '/');
        nodePathText_.setValue(text);
    }
    void setPropertyName(const char* text) { propertyName_.setValue(text); }
    void setPropertyValue(const char* text) { propertyValue_.setValue(text); }
    void setMethodName(const char* text) { methodName_.setValue(text); }
    void setMethodArgs(const char* text) { methodArgs_.setValue(text); }
    void setServicePayload(const char* text) { servicePayload_.setValue(text); }

    // Set by the processor when a request does not run.
    void setSyntaxErrorPresent() { setParseErrorPresent(BX3_SYNTAX_ERROR); }
    // A refusal of the parser (syntax error, request too long): the error
    // line repeats the whole request.
    void setParseErrorPresent(Bx3ErrorCodes_t code) { setError(code, BX3_ERROR_PREFIX_SYNTAX); }
    void setAccesDeniedErrorPresent() { setError(BX3_ACCESS_DENIED, BX3_ERROR_PREFIX_NODE); }
    void setErrorCode(Bx3ErrorCodes_t code) { errorCode_ = code; }

    BX3CommandType getCommandType() const { return commandType_; }
    const NodePath& getNodePath() const { return nodePath_; }
    // The four signature characters, not terminated.
    const char* getSignature() const { return signature_; }
    const String& getPropertyName() const { return propertyName_; }
    const String& getPropertyValue() const { return propertyValue_; }
    const String& getMethodName() const { return methodName_; }
    const String& getMethodArgs() const { return methodArgs_; }
    const String& getMethodRetValue() const { return methodRetValue_; }
    const String& getManual() const { return manual_; }
    const String& getServicePayload() const { return servicePayload_; }
    Bx3ErrorCodes_t getErrorCode() const { return errorCode_; }
    BX3ErrorPrefixType_t getErrorPrefix() const { return errorPrefix_; }
    ChildNodeNameList& getNodeList() { return nodeList_; }
    const ChildNodeNameList& getNodeList() const { return nodeList_; }
    const ListsByPath<ChildNodeNameList>& getMultipleNodeList() const { return multipleNodeList_; }
    const ListsByPath<PropertyDescriptorList>& getMultiplePropList() const
    {
        return multiplePropList_;
    }
    const ListsByPath<MethodNameList>& getMultipleMethodList() const { return multipleMethodList_; }

    bool isErrorPresent() const { return errorCode_ != BX3_OK; }
    bool isSignaturePresent() const { return signaturePresent_; }
    bool isPropertyQuery() const { return propertyName_.size() != 0; }
    bool isMethodQuery() const { return methodName_.size() != 0; }
    bool isPropAndMethodQuery() const;
    // The bare OPEN, which lists the client's subscriptions.
    bool commandGetActiveSubscriptions() const { return nodePath_.getElementCount() == 1; }

    // The method's result; the SERVICE listing writes the reply itself.
    void setMethodRetValue(const char* text) { methodRetValue_.setValue(text); }

    bool executeGETALLQuery();
    bool executeGETChildNodesQuery();
    bool executeGETPropertyQuery();
    bool executeGETPropertyAndMethodQuery();
    bool executeSETQuery();
    bool executeCALLQuery();
    bool executeMANQuery();
    // The request path without its final "*"; the root for "/*".
    NodePath generateNodePathWithoutAsterisk() const;

    // The text of a path, elements joined by "/": "/" for the root, never
    // cut (the tree's own join stops at 255 characters).
    static String pathText(const NodePath& path);
    // pathText of the request's own path, kept since the parser set it.
    const String& requestPathText() const { return nodePathText_; }
    static void appendPathText(String& out, const NodePath& path);

private:
    void setError(Bx3ErrorCodes_t code, BX3ErrorPrefixType_t prefix);
    // Stores code with prefix when it is an error; true when it is none.
    bool succeeded(Bx3ErrorCodes_t code, BX3ErrorPrefixType_t prefix);
    bool showHidden() const;
    bool isWildcard() const;
    // The request path text without its final "*" ("/A/" for "/A/*").
    String wildcardStem() const;
    // The paths of the children of the node before the "*"; no children is
    // an error.
    bool wildcardChildPaths(bool includeHidden, std::list<String>& paths);
    // The empty result list of the path, in a new entry or an earlier
    // request's (its memory reused).
    template <typename List>
    List* newList(ListsByPath<List>& lists, String path);
    // The same for the request's own path.
    template <typename List>
    List* newOwnList(ListsByPath<List>& lists);
    // The spare entry (which has its key) in the lists, its list emptied.
    template <typename List>
    List* placeSpare(ListsByPath<List>& lists);
    ListsByPath<ChildNodeNameList>::node_type& spareOf(ListsByPath<ChildNodeNameList>&)
    {
        return spareNodeEntry_;
    }
    ListsByPath<PropertyDescriptorList>::node_type& spareOf(ListsByPath<PropertyDescriptorList>&)
    {
        return sparePropertyEntry_;
    }
    ListsByPath<MethodNameList>::node_type& spareOf(ListsByPath<MethodNameList>&)
    {
        return spareMethodEntry_;
    }
    // Empties the lists, keeping one entry's memory for the next request.
    template <typename List>
    void clearLists(ListsByPath<List>& lists);
    // Every field as a new message has it.
    void resetFields();

    Bx3ErrorCodes_t errorCode_;
    BX3ErrorPrefixType_t errorPrefix_;
    bool parsed_ = false;
    Bx3ErrorCodes_t parseResult_ = BX3_OK;
    bool signaturePresent_;
    char signature_[kSignatureLength];
    BX3CommandType commandType_;
    NodePath nodePath_;
    // The path as the request wrote it: its elements joined by "/" again,
    // which every reply and result list of the request names.
    String nodePathText_;
    String propertyName_;
    String propertyValue_;
    String methodName_;
    String methodArgs_;
    String servicePayload_;
    ChildNodeNameList nodeList_;
    ListsByPath<ChildNodeNameList> multipleNodeList_;
    ListsByPath<PropertyDescriptorList> multiplePropList_;
    ListsByPath<MethodNameList> multipleMethodList_;
    String methodRetValue_;
    String manual_;
    // Result entries of an earlier request, taken out of their maps.
    ListsByPath<ChildNodeNameList>::node_type spareNodeEntry_;
    ListsByPath<PropertyDescriptorList>::node_type sparePropertyEntry_;
    ListsByPath<MethodNameList>::node_type spareMethodEntry_;
};
