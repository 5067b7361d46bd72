// AnalyticsService: the device's analytics service as a headless device has it: every
// event sent is kept in order with its parameters, for the run (tests and the program's
// summary read them). Parameter values are texts as the service receives them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ht {

class AnalyticsService {
 public:
  struct Event {
    std::string name;
    std::map<std::string, std::string> parameters;
  };

  static AnalyticsService& Shared();

  void Send(Event event) { events.push_back(std::move(event)); }
  const std::vector<Event>& Events() const { return events; }
  int Count(const std::string& name) const;
  void Clear() { events.clear(); }

 private:
  std::vector<Event> events;
};

}  // namespace ht
