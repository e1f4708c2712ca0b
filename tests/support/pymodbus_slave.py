#!/usr/bin/python3
"""An independent Modbus RTU slave for the link tests (python3-pymodbus 3.0).

usage: pymodbus_slave.py PORT
Station 5 on PORT at 19200 bit/s, 8N1:
  holding registers 40001..40040 hold 1000 + n (n = register - 40001),
  input registers   30001..30010 hold 2000 + n;
reading or writing beyond them is answered with exception 2. Prints "ready"
once the port is open.
"""
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

STATION = 5


async def main(port):
    # Data block address 1 is protocol address 0 (the context adds 1).
    slave = ModbusSlaveContext(
        di=ModbusSequentialDataBlock(1, [0] * 8),
        co=ModbusSequentialDataBlock(1, [0] * 8),
        hr=ModbusSequentialDataBlock(1, [1000 + n for n in range(40)]),
        ir=ModbusSequentialDataBlock(1, [2000 + n for n in range(10)]),
    )
    context = ModbusServerContext(slaves={STATION: slave}, single=False)
    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=port, baudrate=19200,
        bytesize=8, parity="N", stopbits=1, defer_start=True)
    await server.start()
    if server.transport is None:
        print("cannot open " + port, flush=True)
        sys.exit(1)
    print("ready", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
