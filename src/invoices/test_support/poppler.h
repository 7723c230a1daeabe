// Test support: asking poppler's command-line tools (pdfinfo, pdffonts,
// pdftotext, pdftoppm) about a PDF written to a temporary file. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace invoices::testing {

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The tool's standard output; the test fails when it does not exit with 0.
inline std::string run_tool(const std::string& tool, const std::vector<std::string>& args) {
  std::string command = tool;
  for (const auto& a : args) command += " " + shell_quote(a);
  command += " 2>/dev/null";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << tool;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  EXPECT_EQ(status, 0) << command;
  return out;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct PdfFacts {
  std::string info;   // pdfinfo
  std::string fonts;  // pdffonts
  std::string text;   // pdftotext -layout
};

inline PdfFacts inspect_pdf(const std::string& path) {
  return {run_tool("pdfinfo", {path}), run_tool("pdffonts", {path}),
          run_tool("pdftotext", {"-layout", path, "-"})};
}

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace invoices::testing
