/* The peer of the transaction benchmark: N reads of the eight channel
 * temperatures (8 registers from 0x0028) at station 1, 9600 8N1, with
 * libmodbus. Usage: modbus_reads DEVICE N. Exit 0 when every read answered. */
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s DEVICE N\n", argv[0]);
        return 1;
    }
    modbus_t* ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 5;
    }
    const int n = atoi(argv[2]);
    int failed = 0;
    uint16_t values[8];
    for (int i = 0; i < n; ++i)
        if (modbus_read_registers(ctx, 0x0028, 8, values) != 8) ++failed;
    modbus_close(ctx);
    modbus_free(ctx);
    if (failed) fprintf(stderr, "%d of %d reads failed\n", failed, n);
    return failed ? 2 : 0;
}
