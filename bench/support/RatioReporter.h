#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console table, and the real and CPU time and the counters of every benchmark (the
// median of repetitions) kept by name and arguments, so main can print the ratio to the
// anchor after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                const std::string& args = run.run_name.args;
                times[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                    run.GetAdjustedRealTime();
                cpuTimes[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                    run.GetAdjustedCPUTime();
                for (const auto& counter : run.counters) {
                    counters[run.run_name.function_name + (args.empty() ? "" : "/" + args) + ":" +
                             counter.first] = counter.second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
    // "<name>/<arguments>:<counter>".
    std::map<std::string, double> counters;
};
