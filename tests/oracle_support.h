// Running a reference program (TA-Lib in node, QuantLib in python3) from a test: the requests
// one a line into requests.txt in the current directory, the program's values.txt read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentar::testing {

// program: the command before its two file arguments. One vector of numbers per line of the
// answer; "nan" reads as NaN. A failing program fails the test.
inline std::vector<std::vector<double>> RunOracle(const std::string& program,
                                                  const std::vector<std::string>& requests) {
  {
    std::ofstream out("requests.txt");
    for (const std::string& r : requests) out << r << "\n";
  }
  std::string command = program + " requests.txt values.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::vector<double>> lines;
  std::ifstream in("values.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> v;
    for (std::string w; words >> w;)
      v.push_back(w == "nan" ? NAN : std::strtod(w.c_str(), nullptr));
    lines.push_back(std::move(v));
  }
  return lines;
}

}  // namespace zentar::testing
