// "core-production": the production-mode daemon for the factory.
#include "BuildApplication.h"

#include "daemon/ProductionModeApplication.h"

std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser)
{
    return std::make_unique<ProductionModeApplication>(parser);
}
