#include "platform/serial_port_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

namespace fs = std::filesystem;

// A machine of our own: sys/devices with the device folders as the kernel
// lays them out, sys/class/tty with the class entries and their "device"
// links, and dev/ with the nodes and dev/serial/by-id.
struct FakeMachine {
  test::TempDir tmp;
  SerialPortScan scan{tmp / "sys/class/tty", tmp / "dev"};

  FakeMachine() {
    fs::create_directories(tmp / "sys/class/tty");
    fs::create_directories(tmp / "dev/serial/by-id");
  }
  fs::path Root() const { return tmp.Path(); }
  void File(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    test::WriteFileBytes(path, text);
  }
  // The class entry of name with its "device" link to devicePath (below sys/).
  fs::path ClassEntry(const std::string& name, const std::string& devicePath) {
    const fs::path entry = Root() / "sys/class/tty" / name;
    fs::create_directories(entry);
    const fs::path device = Root() / "sys" / devicePath;
    fs::create_directories(device);
    fs::create_symlink(fs::relative(device, entry), entry / "device");
    return entry;
  }
  void Node(const std::string& name) { File(Root() / "dev" / name, ""); }
  // A built-in UART: type 0 is a placeholder without one.
  void Uart(const std::string& name, int type, const std::string& ioPort) {
    const fs::path entry = ClassEntry(name, "devices/pnp0/00:0" + name.substr(4) + "/tty");
    File(entry / "type", std::to_string(type) + "\n");
    File(entry / "port", ioPort + "\n");
    Node(name);
  }
  // A USB device at usbPath (below sys/devices/pci0000:00/usb1/) with the
  // attributes given (empty: the file is missing) and a tty below
  // interfacePath/ttyPart.
  void Usb(const std::string& usbPath, const std::string& interfaceAndTty, const std::string& tty,
           const std::string& vendor, const std::string& product, const std::string& maker,
           const std::string& productName) {
    const fs::path usb = Root() / "sys/devices/pci0000:00/usb1" / usbPath;
    File(usb / "idVendor", vendor + "\n");
    File(usb / "idProduct", product + "\n");
    if (!maker.empty()) File(usb / "manufacturer", maker + "\n");
    if (!productName.empty()) File(usb / "product", productName + "\n");
    ClassEntry(tty, "devices/pci0000:00/usb1/" + usbPath + "/" + interfaceAndTty);
    Node(tty);
  }
  void ById(const std::string& name, const std::string& tty) {
    fs::create_symlink("../../" + tty, Root() / "dev/serial/by-id" / name);
  }
};

TEST(SerialPortList, OrderDescriptionsAndStableNames) {
  FakeMachine m;
  m.Uart("ttyS1", 4, "0x2F8");
  m.Uart("ttyS0", 4, "0x3F8");
  m.Uart("ttyS2", 0, "0x3E8");  // a placeholder: no UART answered
  m.Uart("ttyS4", 10, "0x0");   // memory-mapped: no I/O address to show
  // An FTDI adapter on a usb-serial port below its interface.
  m.Usb("1-2", "1-2:1.0/ttyUSB0", "ttyUSB0", "0403", "6001", "FTDI", "FT232R USB UART");
  m.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  // An adapter that names nothing.
  m.Usb("1-4", "1-4:1.0/ttyUSB1", "ttyUSB1", "1a86", "7523", "", "");
  // A CDC device whose product repeats its maker; the tty sits on the
  // interface itself.
  m.Usb("1-3", "1-3:1.0", "ttyACM0", "2341", "0043", "Acme", "Acme RS-485 Bridge");
  m.ById("usb-Acme_RS-485_Bridge_0001-if00", "ttyACM0");
  // Unplugged: the class entry went with the device, the stale node stays.
  m.Node("ttyUSB3");

  const std::string dev = m.tmp / "dev";
  const auto ports = DescribeSerialPorts(m.scan);
  struct Expected {
    std::string path, description, byId;
  };
  const Expected expected[] = {
      {dev + "/ttyS0", "16550A UART, I/O 0x3F8", ""},
      {dev + "/ttyS1", "16550A UART, I/O 0x2F8", ""},
      {dev + "/ttyS4", "16C950 UART", ""},
      {dev + "/ttyUSB0", "FTDI FT232R USB UART",
       dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
      {dev + "/ttyUSB1", "USB 1a86:7523", ""},
      {dev + "/ttyACM0", "Acme RS-485 Bridge",
       dev + "/serial/by-id/usb-Acme_RS-485_Bridge_0001-if00"},
  };
  ASSERT_EQ(ports.size(), std::size(expected));
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].path, expected[i].path) << i;
    EXPECT_EQ(ports[i].description, expected[i].description) << i;
    EXPECT_EQ(ports[i].byId, expected[i].byId) << i;
  }
  std::vector<std::string> paths;
  for (const auto& p : expected) paths.push_back(p.path);
  EXPECT_EQ(ListSerialPorts(m.scan), paths);
}

TEST(SerialPortList, NothingToListIsNoError) {
  FakeMachine m;
  EXPECT_TRUE(DescribeSerialPorts(m.scan).empty());
  EXPECT_TRUE(DescribeSerialPorts({m.tmp / "no-sys", m.tmp / "no-dev"}).empty());
}

TEST(SerialPortList, SamePortByPathStableNameOrLink) {
  FakeMachine m;
  m.Usb("1-2", "1-2:1.0/ttyUSB0", "ttyUSB0", "0403", "6001", "FTDI", "FT232R USB UART");
  m.Usb("1-5", "1-5:1.0/ttyUSB1", "ttyUSB1", "0403", "6001", "FTDI", "FT232R USB UART");
  m.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  fs::create_symlink(m.tmp / "dev/ttyUSB0", m.tmp / "rs485");
  const auto ports = DescribeSerialPorts(m.scan);
  ASSERT_EQ(ports.size(), 2u);
  const std::string byId = ports[0].byId;
  ASSERT_FALSE(byId.empty());
  EXPECT_TRUE(SamePort(ports[0].path, ports[0]));
  EXPECT_TRUE(SamePort(byId, ports[0]));
  EXPECT_TRUE(SamePort(m.tmp / "rs485", ports[0]));
  EXPECT_FALSE(SamePort(byId, ports[1]));
  EXPECT_FALSE(SamePort(m.tmp / "rs485", ports[1]));
  EXPECT_FALSE(SamePort(m.tmp / "dev/ttyUSB9", ports[0]));
  EXPECT_FALSE(SamePort("", ports[0]));
}

}  // namespace
}  // namespace vrx::platform
