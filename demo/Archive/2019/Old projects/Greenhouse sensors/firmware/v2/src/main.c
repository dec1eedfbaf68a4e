/* Greenhouse sensor, second version: temperature and soil moisture every ten
   minutes, battery once a day, deep sleep with the radio off in between. */
#include "board.h"

#define NODE_ID 2
#define INTERVAL_MS 600000u
#define READINGS_PER_DAY 144

static int16_t read_temperature_tenths(void)
{
    int32_t millivolts = (int32_t)adc_read(ADC_CHANNEL_TEMP) * 3300 / 1023;
    return (int16_t)(millivolts - 500);
}

/* Capacitive probe: about 2.6 V in dry air, 1.2 V in a glass of water.
   Reported as percent, clamped. */
static int16_t read_soil_percent(void)
{
    int32_t mv = (int32_t)adc_read(ADC_CHANNEL_SOIL) * 3300 / 1023;
    int32_t percent = (2600 - mv) * 100 / (2600 - 1200);
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return (int16_t)percent;
}

static void send(uint8_t kind, int16_t value)
{
    struct packet p = {.node = NODE_ID, .kind = kind, .value = value};
    radio_send(&p, sizeof p);
}

int main(void)
{
    uint16_t count = 0;

    board_init();
    radio_init(RADIO_CHANNEL_GREENHOUSE);

    for (;;) {
        radio_wake();
        send(PACKET_TEMPERATURE, read_temperature_tenths());
        send(PACKET_SOIL, read_soil_percent());
        if (count++ % READINGS_PER_DAY == 0)
            send(PACKET_BATTERY, (int16_t)battery_millivolts());
        radio_sleep();
        deep_sleep_ms(INTERVAL_MS);
    }
}
