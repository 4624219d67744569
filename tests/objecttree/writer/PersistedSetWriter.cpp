// A second process for the persistence tests: it opens the database the way
// the daemon does, hangs persisted text properties V0..Vn-1 on the node /P
// and sets or reads them through the tree.
//
//   persisted_set_writer <root> <db> set <name> <value>   exit 0 when stored
//   persisted_set_writer <root> <db> get <name>           prints the loaded value
//   persisted_set_writer <root> <db> stream <count>       sets V0..Vn-1 round after
//       round to StreamValue texts, printing "<index> <generation>" after
//       every SET that answered success, until it is killed
#include "StreamValue.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyText.h"
#include "runtime/SystemRoot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using PersistedText = PropertyDatabaseContainer<PropertyText>;

Bx3ErrorCodes_t setText(Bx3Node& node, const char* name, const std::string& text)
{
    std::vector<char> value(Bx3Node::kEchoSize, '\0');
    std::strncpy(value.data(), text.c_str(), value.size() - 1);
    return node.setPropertyValue(name, value.data(), static_cast<unsigned int>(value.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <root> <db> set|get|stream ...\n", argv[0]);
        return 2;
    }
    bxr::SystemRoot::set(argv[1]);
    if (DatabaseInitilazier::init(argv[2], false).hasError()) {
        return 3;
    }
    const std::string mode = argv[3];
    const int count = mode == "stream" && argc > 4 ? std::atoi(argv[4]) : 0;

    auto root = std::make_shared<Bx3Node>("");
    auto node = std::make_shared<Bx3Node>("P");
    root->addChildNode(node);
    std::vector<std::shared_ptr<PersistedText>> properties;
    auto attach = [&](const std::string& name) {
        auto property =
            std::make_shared<PersistedText>(name.c_str(), nullptr, StreamValue::kMaxLength);
        node->addProperty(property);
        property->load();
        properties.push_back(property);
        return property;
    };

    if (mode == "set" && argc > 5) {
        attach(argv[4]);
        return setText(*node, argv[4], argv[5]) == BX3_OK ? 0 : 1;
    }
    if (mode == "get" && argc > 4) {
        std::string text;
        if (attach(argv[4])->getValueText(text) != BX3_OK) {
            return 1;
        }
        std::printf("%s", text.c_str());
        return 0;
    }
    if (mode != "stream" || count <= 0) {
        return 2;
    }

    // Go on from what the last run left, so that every run writes new texts.
    long generation = 0;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // A value that cannot be read parses as no generation: start afresh.
        (void)attach("V" + std::to_string(i))->getValueText(text);
        StreamValue::Parsed parsed = StreamValue::parse(text);
        if (parsed.valid && parsed.generation > generation) {
            generation = parsed.generation;
        }
    }
    for (++generation;; ++generation) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "V" + std::to_string(i);
            if (setText(*node, name.c_str(), StreamValue::make(generation, i)) == BX3_OK) {
                std::printf("%d %ld\n", i, generation);
                std::fflush(stdout);
            }
        }
    }
}
