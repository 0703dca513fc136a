#!/usr/bin/env python3
"""Reads holding registers through pymodbus's Modbus TCP client, an
independent peer of the gateway's Modbus TCP face.

modbus_tcp_pymodbus.py HOST PORT UNIT ADDRESS COUNT
Prints the words as JSON ({"words": [...]} or {"exception": N}); exits 0
when the server answered.
"""
import json
import sys

from pymodbus.client import ModbusTcpClient


def main():
    host, port, unit, address, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
        int(sys.argv[4], 0), int(sys.argv[5])
    client = ModbusTcpClient(host, port=port, timeout=5)
    if not client.connect():
        print("no connection", file=sys.stderr)
        return 1
    try:
        reply = client.read_holding_registers(address, count, slave=unit)
        if reply.isError():
            code = getattr(reply, "exception_code", None)
            if code is None:
                print("no answer: %s" % reply, file=sys.stderr)
                return 1
            print(json.dumps({"exception": code}))
            return 0
        print(json.dumps({"words": list(reply.registers)}))
        return 0
    finally:
        client.close()


if __name__ == "__main__":
    sys.exit(main())
