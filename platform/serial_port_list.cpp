#include "platform/serial_port_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/parse_int.h"

namespace vrx::platform {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without surrounding blanks; empty
// when it cannot be read.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// The names of the kernel's UART types (serial_core.h) people know them by.
std::string UartName(int type) {
  static const char* const kNames[] = {"",       "8250",  "16450",   "16550", "16550A",
                                       "Cirrus", "16650", "16650V2", "16750", "Startech",
                                       "16C950", "16654", "16850",   "RSA"};
  if (type > 0 && type < static_cast<int>(std::size(kNames))) return kNames[type];
  return "type " + std::to_string(type);
}

std::string DescribeUart(const fs::path& classDir, int type) {
  std::string text = UartName(type) + " UART";
  // Built-in ports are known by their I/O address (0x3F8 is the first).
  const std::string port = Attribute(classDir / "port");
  if (const auto address = vrx::ParseIntOrHex<unsigned long>(port); address && *address != 0)
    text += ", I/O " + port;
  return text;
}

// The USB device a tty hangs on: the nearest folder above its sysfs device
// that carries idVendor (the interface and the usb-serial port sit below it).
std::string DescribeUsb(const fs::path& classDir) {
  std::error_code ec;
  fs::path dir = fs::canonical(classDir / "device", ec);
  if (ec) return {};
  for (int up = 0; up < 6 && !dir.empty() && dir != dir.root_path(); ++up) {
    if (fs::exists(dir / "idVendor", ec)) {
      const std::string maker = Attribute(dir / "manufacturer");
      const std::string product = Attribute(dir / "product");
      // Products often repeat their maker's name ("FTDI" + "FTDI USB UART").
      if (!maker.empty() && !product.empty())
        return product.compare(0, maker.size(), maker) == 0 ? product : maker + " " + product;
      if (!product.empty() || !maker.empty()) return product.empty() ? maker : product;
      return "USB " + Attribute(dir / "idVendor") + ":" + Attribute(dir / "idProduct");
    }
    dir = dir.parent_path();
  }
  return {};
}

// tty name -> its /dev/serial/by-id name (the first by name when several
// lead to it).
std::map<std::string, std::string> ByIdNames(const std::string& devDir) {
  std::map<std::string, std::string> names;
  const fs::path byId = fs::path(devDir) / "serial" / "by-id";
  std::error_code ec;
  std::vector<fs::path> links;
  for (const auto& entry : fs::directory_iterator(byId, ec)) links.push_back(entry.path());
  std::sort(links.begin(), links.end());
  for (const auto& link : links) {
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) continue;
    names.emplace(target.filename().string(), (byId / link.filename()).string());
  }
  return names;
}

}  // namespace

std::vector<SerialPortInfo> DescribeSerialPorts(const SerialPortScan& where) {
  struct Found {
    int group;
    long number;
    std::string name;
    std::string description;
  };
  static const char* const kGroups[] = {"ttyS", "ttyUSB", "ttyACM"};
  std::vector<Found> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(where.sysClassTty, ec)) {
    const std::string name = entry.path().filename().string();
    for (int g = 0; g < 3; ++g) {
      const std::string prefix = kGroups[g];
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = name.substr(prefix.size());
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          digits.size() > 6)
        continue;
      std::string description;
      if (g == 0) {
        // The kernel keeps placeholders for ttyS0..31; only a UART that
        // answered has a type other than 0 (PORT_UNKNOWN).
        const int type = vrx::ParseInt<int>(Attribute(entry.path() / "type")).value_or(0);
        if (type == 0) continue;
        description = DescribeUart(entry.path(), type);
      } else if (!fs::exists(entry.path() / "device", ec)) {
        continue;
      } else {
        description = DescribeUsb(entry.path());
      }
      if (!fs::exists(fs::path(where.devDir) / name, ec)) continue;
      found.push_back({g, vrx::ParseInt<long>(digits).value_or(0), name, description});
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.group != b.group ? a.group < b.group : a.number < b.number;
  });
  const auto byId = ByIdNames(where.devDir);
  std::vector<SerialPortInfo> ports;
  for (auto& f : found) {
    SerialPortInfo info;
    info.path = where.devDir + "/" + f.name;
    info.description = std::move(f.description);
    if (auto it = byId.find(f.name); it != byId.end()) info.byId = it->second;
    ports.push_back(std::move(info));
  }
  return ports;
}

std::vector<std::string> ListSerialPorts(const SerialPortScan& where) {
  std::vector<std::string> paths;
  for (auto& port : DescribeSerialPorts(where)) paths.push_back(std::move(port.path));
  return paths;
}

bool SamePort(const std::string& path, const SerialPortInfo& port) {
  if (path.empty()) return false;
  if (path == port.path || (!port.byId.empty() && path == port.byId)) return true;
  std::error_code ec1, ec2;
  const fs::path a = fs::canonical(path, ec1);
  const fs::path b = fs::canonical(port.path, ec2);
  return !ec1 && !ec2 && a == b;
}

}  // namespace vrx::platform
