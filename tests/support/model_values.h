// A model file of the fixtures with some of its design values replaced: a
// literal value element of the special section (<Module>2</Module>) or a
// parameter of the file (<z><ParameterValue>..</ParameterValue>
// <ParameterDefault>..</ParameterDefault></z>), whichever the name is.
// Names that the file does not hold are left out. (readTextFile of
// testsupport.h reads a fixture's text.)
#pragma once
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace kvxtest {

using DesignValues = std::vector<std::pair<std::string, std::string>>;

inline std::string WithDesignValues(std::string model, const DesignValues& values) {
  for (const auto& [name, value] : values) {
    std::smatch m;
    const std::regex parameter("<" + name + ">\\s*<ParameterValue>[^<]*</ParameterValue>\\s*"
                               "<ParameterDefault>[^<]*</ParameterDefault>");
    const std::regex literal("<" + name + ">[^<]*</" + name + ">");
    if (std::regex_search(model, m, parameter))
      model.replace(m.position(), m.length(),
                    "<" + name + "><ParameterValue>" + value + "</ParameterValue><ParameterDefault>" + value +
                        "</ParameterDefault>");
    else if (std::regex_search(model, m, literal))
      model.replace(m.position(), m.length(), "<" + name + ">" + value + "</" + name + ">");
  }
  return model;
}

}  // namespace kvxtest
