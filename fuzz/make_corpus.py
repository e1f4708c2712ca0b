#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are small and made by hand here, so that what each one holds can
be read; the replay tests run every target over its seeds. Run it again
after changing a seed:  python3 fuzz/make_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def rtu(*body):
    b = bytes(body)
    return b + crc16(b)


def gateway(modbus):
    n = len(modbus)
    head = bytes([0x5A, (n + 17) & 0xFF, (n + 17) >> 8, 0xFF, 0x7B, (modbus[0] + 15) & 0xFF,
                  0x00, 0x11] + [0] * 8 + [0x01, n & 0xFF, n >> 8])
    frame = head + modbus
    return frame + bytes([(-sum(frame[1:])) & 0xFF])


CRLF = "\r\n"


def lines(*rows):
    return CRLF.join(rows) + CRLF


# --- definition and outline rows (CR LF, as the tables are delivered) ----
DEF_ROWS = lines(
    "1,PV,Process value (PV),31001,32001,33001,34001,1,-19999,32000,0,,,,,,,,,,,,Measured,,,,,,,,,,,,2,0100",
    "3,INTYP,Input type,41020,42020,43020,44020,2,0,3,0,PT1:Pt100,6K/4*020:9,5V:23,,,,,,,,,Types,input.bmp,,,"
    "ExInType34.csv,sub/ExInType34.csv,,,,,,,2,0100",
    ",,,,,,,,,,,K1:K thermocouple",
    ",,,,,,,,,,,J1:J thermocouple",
    ",,,,,,,,,,,0-5V:DC 0 to 5 V",
    "3,DP,Decimal point,41022,42022,43022,44022,2,0,2,0,XXXX:None,5V:1,,,,,,,,,,,,,,,,,,,,,,2,0100",
    ",,,,,,,,,,,XXX.X:One", ",,,,,,,,,,,XX.XX:Two",
    "3,RNGH,Input range high,41023,42023,43023,44023,10,-19999,32000,0,,5V:1000,,,,,,,,,,,,,,,,,,,,,,2,0100",
    "7,AL1TYP,Alarm 1 type,41100,42100,43100,44100,2,0,2,0,0:No alarm,0,,,,,,,,,,,alarm.bmp,ExAlType.csv,"
    "ExAlType.csv,ExAlType.csv,ExAlType.csv,,,,,,,2,0100",
    ",,,,,,,,,,,1:High", ",,,,,,,,,,,2:Low",
    "7,AL1SP,Alarm 1 setpoint,41101,42101,43101,44101,8,-19999,32000,1,,0,,,,,,,,,,,,,,,,,,,,,,2,0100",
    "13,LOOPEN,Loops in use,40101,0,0,0,6,0,15,0,,4A:15,4B:3,,,,,,,,,,,,,,,,,,,,,1,0100",
    "12,HBSP,Heater break,41051,42051,43051,44051,0,0,1000,1,A,0,,,,,,,,,,,,,,,,0,1000,0,500,0,500,4,0100",
    "4,HEXLIM,Hex limit,41091,42091,43091,44091,4,0000,00FF,0,,,,,,,,,,,,,,,,,,0010,0020,0030,0030,,4,0100",
    "90,MODEL,Model code,30201,0,0,0,9,0,0,0,,,,,,,,,,,,,,,,,,,,,,,,1,0100",
    "90,STATUS,Module status,30221,0,0,0,4,0000,FFFF,0,,,,,,,,,,,,,,,,,,,,,,1,0100",
    "PILC1=Loop one")
OUTLINE = lines("Control module,// folder / group / parameter identifier,", "Input,,", ",Input,",
                ",,INTYP", ",,DP", ",,RNGH", ",,PV", "Alarms,,", ",Alarm 1,", ",,AL1TYP", ",,AL1SP",
                "System,,", ",,LOOPEN", ",,MODEL")
COM_DEF = lines(
    "1,FBADDR,Fieldbus station address,40001,0,0,0,3,1,99,0,,1,,,,,,,,,,,,,,,,,,,,,,1,0100",
    "1,FBBAUD,Fieldbus baud rate,40002,0,0,0,2,0,2,0,9600:9600 bit/s,1,,,,,,,,,,,,,,,,,,,,,,1,0100",
    ",,,,,,,,,,,19200:19200 bit/s", ",,,,,,,,,,,38400:38400 bit/s",
    "9,MODEL,Model code,30201,0,0,0,9,0,0,0,,,,,,,,,,,,,,,,,,,,,,,,1,0100",
    "9,STNO,Station number,40010,0,0,0,3,0,99,0,,,,,,,,,,,,,,,,,,,,,,,,1,0100")
COM_OUTLINE = lines("Com module,// folder / group / parameter identifier,", "Fieldbus,,", ",,FBADDR",
                    ",,FBBAUD", ",,STNO", ",,MODEL")
SEP = "\n@@\n"

# --- table_row: rows and outlines as the definition readers take them -----
write("table_row", "definitions.csv", DEF_ROWS)
write("table_row", "outline.csv", OUTLINE)
write("table_row", "texts.csv", lines("1,Station", "2,Loop", "114,Cannot open the port", "200,RNGH",
                                      "301,S", "302,W", "303,U"))

# --- link_reply: mode, count, station, register, then the line's bytes ----
LINK_SEEDS = {
    "rtu_read": "00 01 03 00 03 03 04 12 34 56 78 a2 c7",
    "rtu_write": "02 01 03 00 03 10 00 00 00 02 40 2a",
    "rtu_exception": "00 00 03 00 03 83 02 61 31",
    "rtu_read_17": "00 10 03 00 03 03 20 " + " ".join("%02x" % i for i in range(32)) +
                   " a3 79 fd 01 03 03 02 00 01 00 44",
    "gw_read": "01 01 03 00 5a 1a" + " 00" * 17 + " 03 03 04 12 34 56 78 a2 c7 5f",
    "gw_write": "03 01 03 00 5a 19" + " 00" * 17 + " 03 10 00 00 00 02 40 2a 68",
    "gw_status": "01 01 03 00 5a 11 00 05" + " 00" * 15 + " ea",
}
for name, hexes in LINK_SEEDS.items():
    write("link_reply", name, bytes.fromhex(hexes))

# A write's reply must echo it: function 6 its register and value, 16 its
# register and count (a module once answered a write it did not keep with
# the value it made of it). One register 40001 (0x1000) and two, of station 3.
def gateway_reply(status, embedded):
    f = bytes([0x5A, 0, 0, status]) + bytes(15) + embedded
    n = len(f) - 3 + 1
    f = f[:1] + bytes([n & 0xFF, n >> 8]) + f[3:]
    return f + bytes([(-sum(f[1:])) & 0xFF])


write("link_reply", "rtu_write_one", bytes([2, 0, 3, 0]) + rtu(3, 6, 0, 0, 0x10, 0))
write("link_reply", "rtu_write_other_value", bytes([2, 0, 3, 0]) + rtu(3, 6, 0, 0, 0, 0))
write("link_reply", "rtu_write_other_register", bytes([2, 0, 3, 0]) + rtu(3, 6, 0, 1, 0x10, 0))
write("link_reply", "rtu_write_other_count", bytes([2, 1, 3, 0]) + rtu(3, 0x10, 0, 0, 0, 1))
write("link_reply", "rtu_write_refused", bytes([2, 1, 3, 0]) + rtu(3, 0x90, 2))
write("link_reply", "rtu_read_bad_crc", bytes([0, 1, 3, 0]) + rtu(3, 3, 4, 0x12, 0x34, 0x56, 0x78)[:-1] + b"\x00")
write("link_reply", "gw_write_other_value",
      bytes([3, 0, 3, 2]) + gateway_reply(0, rtu(3, 6, 0, 0x64, 0, 0)))
write("link_reply", "gw_write_short_echo", bytes([3, 0, 3, 2]) + gateway_reply(0, bytes([3, 6, 0])))

# --- parameter_file: size mode, size delta, then 72-byte record heads -----
def head(exists, model, version=b"", valid=0):
    code = [ord(c) for c in model] + [0] * (26 - len(model))
    ver = [ord(c) for c in version.decode()] + [0] * (4 - len(version))
    return (struct.pack("<i4x", exists) + struct.pack("<26H", *code) + struct.pack("<4H", *ver) +
            b"\x00\x00" + struct.pack("<H", valid))


def patch(station, position, data):
    return bytes([station, position & 0xFF, position >> 8]) + data.ljust(8, b"\0")


plant = (head(1, "VRXASKK00GC", b"0200", 1) + head(1, "VRXBHKN00GC") + head(1, "VRXVM4000G") +
         head(0, "") * 13 + head(1, "VRXEMPT00G") + head(0, "") * 15)
# Registers 41001.. of station 1 (position 22000 of 50000 bytes) and write
# marks of station 2 (from byte 40072 of the record).
registers = patch(0, 22000 * 65536 // 49992, struct.pack("<4H", 1250, 800, 0xFF38, 7))
marks = patch(1, 60000, b"\x01\x03\x04\x01")
write("parameter_file", "plant", b"\x00\x00\x00" + plant + registers + marks)
write("parameter_file", "odd_flags", b"\x00\x00\x00" + head(5, "VRXA\u0141KK", b"01", 3) +
      head(-1, "VRX") + head(1, "VRXCSKD37G") * 20)
write("parameter_file", "short", b"\x01\x10\x00" + plant)
write("parameter_file", "long", b"\x02\x00\x00" + head(1, "VRXASKK00GC"))

# --- sim_line: descriptions -------------------------------------------------
write("sim_line", "demo.txt", "# a small plant\n1,VRXASKK00GC,0200,41001=1250,31001=-25\n"
      "2,VRXBHKN00GC,0100\n3,VRXVM4000G,0110\n17,VRXEMPT00G,0100,40020=0x00FF\n")
write("sim_line", "crlf_blanks.txt", "  4 , VRXNU4100G , 0100 ,\r\n\r\n18,VRXEIPT00G,0100 # eight DI\r\n")
write("sim_line", "bad_station.txt", "33,VRXASKK00GC,0100\n")
write("sim_line", "twice.txt", "1,VRXASKK00GC,0100,41001=1,41001=2\n")

# --- sim_request: flags, then chunks of (length, pause ms, bytes) ----------
def chunks(*frames, pause=30):
    return b"".join(bytes([len(f), pause]) + f for f in frames)


reads = [bytes([1, 3, 0x03, 0xE8, 0, 4]), bytes([1, 6, 0x03, 0xE8, 0, 0x7B]),
         bytes([1, 0x10, 0x03, 0xE8, 0, 2, 4, 0, 1, 0, 2]), bytes([1, 3, 0x03, 0xE8, 0, 4]),
         bytes([2, 4, 0x03, 0xE8, 0, 2]), bytes([63, 3, 0, 200, 0, 1]), bytes([0, 6, 0, 20, 0, 1]),
         bytes([5, 0x2B, 0, 0]), bytes([17, 3, 0, 19, 0, 200])]
write("sim_request", "rtu_made_right", bytes([0x04]) + chunks(*reads))
write("sim_request", "rtu_timed_silent2", bytes([0x2C]) + chunks(*reads))
write("sim_request", "gateway_made_right", bytes([0x0D]) + chunks(*reads))
write("sim_request", "com_line", bytes([0x06]) + chunks(bytes([0x80, 3, 0, 0, 0, 2]),
                                                      bytes([1, 3, 0, 0, 0, 2])))
raw = rtu(1, 3, 0x03, 0xE8, 0, 2) + b"\xff\x00" + rtu(2, 6, 0, 100, 0, 1)
write("sim_request", "rtu_raw", bytes([0x00]) + chunks(raw[:5], raw[5:], pause=0))
write("sim_request", "gateway_raw", bytes([0x01]) + chunks(b"junkZ" + gateway(rtu(1, 3, 0x03, 0xE8, 0, 1))))
# A decimal point a sensor input cannot show: the module keeps and echoes it
# (it once answered with the value its recalculation made of it).
write("sim_request", "write_recalculated_register", bytes.fromhex("04061e010603fde700"))
dp_writes = [bytes([1, 6, 0x03, 0xFD, 0, 3]), bytes([1, 0x10, 0x03, 0xFC, 0, 2, 4, 0, 1, 0, 3]),
             bytes([1, 3, 0x03, 0xFB, 0, 4])]
write("sim_request", "rtu_decimal_point_writes", bytes([0x04]) + chunks(*dp_writes))
write("sim_request", "gateway_decimal_point_writes", bytes([0x05]) + chunks(*dp_writes))

# --- settings_file ----------------------------------------------------------
write("settings_file", "as_written.conf", "[VRX_Support]\nBps=5\nByte=1\nCmd_mode=1\nCom_no=2\n"
      "Debug_mode=0\nLanguage=1\nParty=2\nStop=0\n")
write("settings_file", "others.conf", "\xef\xbb\xbf[General]\r\ntop=1\r\n\r\n[Other_Tool]\r\nWindow=3\r\n"
      "list=a, b\r\n[VRX_Support]\r\nCom_device_2=\"/dev/serial/by-id/usb-FTDI-if00\"\r\nCom_no= 007 \r\n"
      "OnOff_flg=1\r\nLanguage=9\r\nquoted=\"x;y\"\r\nmy%20key=\\x41\\tB\r\nsub\\key=@ByteArray(raw)\r\n")
write("settings_file", "broken.conf", "[VRX_Support\nCom_no\n=5\n;Bps=1\n[%General]\nx=\"open\n")
write("settings_file", "empty.conf", "")
# A section named with a leading slash: QSettings writes "[/VRX_Support]"'s
# keys as ours, while its list of keys names them with the slash (the
# fuzzer once took them for someone else's keys that the save changed); the
# second is the input that showed it.
write("settings_file", "slash_section.conf", "[/VRX_Support]\nBps=5\n")
write("settings_file", "slash_section_found.conf", bytes.fromhex(
    "5b2f5652585f537570706f72745d0a4270733d350a2e0a4270733df6ffffff74653d310a436d645f"
    "6f6d64653d310a436f6d5f17000000000000006e6f3d0a32655652585f53757031706f72742f5374"
    "6f705f447562676d6f64653d300a4c746f7270705d436f6d5f6e6f3d0a32655f447562676d6f300a"))

# --- view_flags: mode, length, then the bytes -------------------------------
write("view_flags", "ten_blocks", b"\x01\x0a\x00" + b"\x01\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff")
write("view_flags", "partial", b"\x01\x03\x07" + b"\x01\x00\x00\x00")
write("view_flags", "short", b"\x00\x00\x00" + b"\x01\x00\x00\x00" * 10)
write("view_flags", "missing", b"\x02\x00\x00")

# --- station_list -------------------------------------------------------------
for name, text in [("list", "1,2,17"), ("range", "1-4,17"), ("all", "1-32"), ("zero", "0"),
                   ("backwards", "32-1"), ("empty", ""), ("blank", "1, 2"),
                   ("quote_in_item", '\xd3<",13')]:
    write("station_list", name, text)

# --- value_text: type, decimals, raw word, decimal point, alarm type, loop ---
def value(kind, decimals, raw, dp, alarm, loop, text):
    return bytes([kind, decimals & 0xFF, raw >> 8, raw & 0xFF, dp >> 8, dp & 0xFF, alarm, loop]) + \
        text.encode()


write("value_text", "decimal", value(0, 1, 0xFF38, 0, 0, 0, "-20.0"))
write("value_text", "channel_dp", value(10, 0, 1234, 2, 0, 1, "12.34"))
write("value_text", "dp_garbage", value(1, 0, 0x7FFF, 0xFFFF, 0, 2, "1e3"))
write("value_text", "time", value(5, 0, 2359, 0, 0, 0, "9:5"))
write("value_text", "hex", value(4, 0, 0x00FF, 0, 0, 0, "00ff"))
write("value_text", "pattern", value(6, 0, 5, 0, 0, 0, " 0101 "))
write("value_text", "alarm_percent", value(8, 1, 1030, 2, 35, 0, "103.0"))
# A percent alarm setpoint reads with the row's decimals, not the channel's
# decimal point (25.0 % once became 2.5 on a channel with decimal point 0).
write("value_text", "alarm_percent_dp0", value(8, 1, 250, 0, 35, 1, "25.0"))
write("value_text", "no_station", value(7, -3, 65535, 0, 5, 9, "99999999999999999999999"))
# Long integers saturate (they once overflowed).
write("value_text", "long_unsigned", value(3, 0, 0, 0, 0, 0, "99999999999999999999999"))
write("value_text", "long_hex", value(4, 0, 0, 0, 0, 0, "FFFFFFFFFFFFFFFFFFFF"))

# --- trend_define: DataTrendDefine.csv -------------------------------------
# Pens on stations and channels that cannot exist keep their lines as read.
write("trend_define", "pens_that_cannot_exist", lines(
    "Group1,1,G,,,", "1,1,1,PV,0,100", "2,1,1,(not used),0,100", "3,17,1,MV,0,100",
    "4,0,2,MV,-5,105", "5,3,5,MV,0.25,100", "6,40,2,MV,0", "7,x,1,MV,0,100",
    "8,1,1,(not used),0,100"))

# --- trend_chart: form, width, height, width of "a", scale pen, then bytes --
# A ring index another program wrote outside the ring, over a prepared buffer.
for name, index in [("index_too_high", 0x7FFFFFFF), ("index_too_low", -0x80000000)]:
    write("trend_chart", name, bytes([1, 0x20, 0x03, 0x90, 0x01, 7, 0]) +
          struct.pack("<iii", 0, 1, index))

# --- codepage: code page, then the bytes ----------------------------------------
write("codepage", "cp932", b"\x00\x83\x65\x83\x58\x83\x67 OK \x81\x46")
write("codepage", "cp936", b"\x01\xd6\xd0\xce\xc4 abc")
write("codepage", "cp1252", b"\x02Caf\xe9 25\xb0C \x80")
write("codepage", "unknown", b"\x03abc\xff")
write("codepage", "utf8_text", b"\x00\xe6\x97\xa5\xe6\x9c\xac ABC")
# The yen sign has no CP932 code of its own: it comes back as "\\".
write("codepage", "yen", b"\x00\xe6\x97\x00\xc2\xa5 C")

# --- table_load: classification, then definition, outline, excluded files --
write("table_load", "control", "\x00" + DEF_ROWS + SEP + OUTLINE + SEP + lines("0", "2") + SEP +
      lines("34", "x", " 12 "))
write("table_load", "com", "\x01" + COM_DEF + SEP + COM_OUTLINE)
write("table_load", "outside_names", "\x00" + lines(
    "3,INTYP,Input type,41020,42020,43020,44020,2,0,3,0,PT1,,,,,,,,,,,,,../outside.csv,/etc/passwd,"
    "sub/../../outside.csv,..\\outside.csv,,,,,,,2,0100") + SEP + OUTLINE + SEP + lines("1"))
write("table_load", "hex_excluded", "\x02" + lines(
    "1,FBADDR,Addr,40001,0,0,0,4,0000,FFFF,0,,,,,,,,,,,,,,ExInType34.csv,ExAlType.csv,,,,,,,,,1,0100") +
    SEP + lines("x,,", ",,FBADDR") + SEP + lines("00ff", "0x10", "zz") + SEP + lines("-1"))

# --- favorites_file: classification, then the .fad file --------------------
FAVORITES = lines("Favorites,,", "Control module,Control parameters,", ",,Process value (PV)",
                  ",,Set value (SV)", "Event module,Event parameters,", ",,Clock",
                  "Analog module,Analog parameters,")
write("favorites_file", "controller", "\x00" + FAVORITES)
write("favorites_file", "com_module", "\x01" + lines("Favorites,,", "COM MODULE,Communication parameters,",
                                                     ",,Fieldbus status", ",,Fieldbus status"))
write("favorites_file", "other_classification", "\x02" + FAVORITES)
# Parameters before any group, a group before any folder, a comment in the
# header and names the tables do not have.
write("favorites_file", "misplaced", "\x00" + lines("// mine,Mine,", "Control module,,", ",,Early",
                                                    ",Late group,", ",,Nowhere", "x,y,z,w"))
write("favorites_file", "hundred_groups", "\x00" + lines("Favorites,,", "Control module,,") +
      "".join(lines(",G%d," % g, ",,Set value (SV)") for g in range(101)))
write("favorites_file", "lf_only", "\x00" + "Favorites,,\nControl module,Control parameters,\n,,Clock\n")
