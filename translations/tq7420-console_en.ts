<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>tq::AboutDialog</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>TQ7420 温度变送模块的配置与测试软件，附模块模拟器 tq7420-sim 与命令行工具 tq7420ctl。</source>
        <translation>Configuration and test console for TQ7420 temperature transmitter modules, with the module simulator tq7420-sim and the command-line tool tq7420ctl.</translation>
    </message>
    <message>
        <source>版权所有 © 2026 The tq7420-console developers</source>
        <translation>Copyright © 2026 The tq7420-console developers</translation>
    </message>
    <message>
        <source>许可证：%1（GNU 通用公共许可证第 3 版或更新版本）</source>
        <translation>Licence: %1 (the GNU General Public License, version 3 or any later version)</translation>
    </message>
    <message>
        <source>本软件不提供任何担保。</source>
        <translation>This program comes with no warranty.</translation>
    </message>
    <message>
        <source>使用说明：帮助 → 使用说明 (F1)，或 man tq7420-console</source>
        <translation>Manual: Help → Manual (F1), or man tq7420-console</translation>
    </message>
    <message>
        <source>端口映射：</source>
        <translation>Port map:</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>设置文件：</source>
        <translation>Settings file:</translation>
    </message>
    <message>
        <source>许可证全文…</source>
        <translation>Licence text…</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>关于 Qt…</source>
        <translation>About Qt…</translation>
    </message>
    <message>
        <source>许可证 — %1</source>
        <translation>Licence — %1</translation>
    </message>
</context>
<context>
    <name>tq::AppInfo</name>
    <message>
        <source>TQ7420调试软件</source>
        <translation>TQ7420 Console</translation>
    </message>
</context>
<context>
    <name>tq::ChannelConfigPanel</name>
    <message>
        <source>请先选择通道</source>
        <translation>Choose a channel first</translation>
    </message>
    <message>
        <source>请先选择类型<byte value="xd"/>
</source>
        <translation>Choose a type first<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>请先选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>一键设置所有通道</source>
        <translation>Set all channels at once</translation>
    </message>
    <message>
        <source>通道选择</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>型号选择</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>偏移值</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>通道使能</source>
        <translation>Channel enable</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
</context>
<context>
    <name>tq::ChannelTemperaturePanel</name>
    <message>
        <source>四路实时温度</source>
        <translation>Live temperatures</translation>
    </message>
    <message>
        <source>实时温度</source>
        <translation>Live temperature</translation>
    </message>
    <message>
        <source>CH%1读取</source>
        <translation>CH%1 Read</translation>
    </message>
    <message>
        <source>读取全部</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>0.01度</source>
        <translation>0.01 °C</translation>
    </message>
</context>
<context>
    <name>tq::CommandSender</name>
    <message>
        <source>指令格式错误，未发送</source>
        <translation>Malformed command, not sent</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>正在执行操作，请稍候</source>
        <translation>An operation is running, please wait</translation>
    </message>
</context>
<context>
    <name>tq::ConfigCommands</name>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>保存模块配置</source>
        <translation>Save module configuration</translation>
    </message>
    <message>
        <source>未能读取模块配置，文件未保存：<byte value="xd"/>
%1</source>
        <translation>Could not read the module configuration; the file was not saved:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>模块配置已保存到 %1<byte value="xd"/>
硬件 ID %2，%3 项参数</source>
        <translation>Module configuration saved to %1<byte value="xd"/>
Hardware ID %2, %3 parameters</translation>
    </message>
    <message>
        <source>文件的型号是 %1，型号选择是 %2</source>
        <translation>The file is for model %1; the chosen model is %2</translation>
    </message>
    <message>
        <source>模块与文件相同</source>
        <translation>The module matches the file</translation>
    </message>
    <message>
        <source>%1 项参数不同</source>
        <translation>%1 parameters differ</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>比较模块配置</source>
        <translation>Compare module configuration</translation>
    </message>
    <message>
        <source>未能读取模块配置：<byte value="xd"/>
%1</source>
        <translation>Could not read the module configuration:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>文件的硬件 ID 为 %1，模块为 %2</source>
        <translation>The file has hardware ID %1, the module %2</translation>
    </message>
    <message>
        <source>恢复模块配置</source>
        <translation>Restore module configuration</translation>
    </message>
    <message>
        <source>未能读取模块配置，未写入模块：<byte value="xd"/>
%1</source>
        <translation>Could not read the module configuration; nothing was written:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>模块与文件相同，未写入</source>
        <translation>The module matches the file; nothing was written</translation>
    </message>
    <message>
        <source>将把以下 %1 项参数写入模块：<byte value="xd"/>
%2<byte value="xd"/>
是否继续？</source>
        <translation>These %1 parameters will be written to the module:<byte value="xd"/>
%2<byte value="xd"/>
Continue?</translation>
    </message>
    <message>
        <source>未写入模块</source>
        <translation>Nothing was written to the module</translation>
    </message>
    <message>
        <source>%1 写入 %2 后读回 %3</source>
        <translation>%1: wrote %2, read back %3</translation>
    </message>
    <message>
        <source>已恢复 %1 项参数，每项已读回校验：</source>
        <translation>%1 parameters restored, each read back and checked:</translation>
    </message>
    <message>
        <source>恢复未完成：%1</source>
        <translation>Restore not finished: %1</translation>
    </message>
    <message>
        <source>已写入并校验 %1 项：</source>
        <translation>Written and checked, %1:</translation>
    </message>
    <message>
        <source>写入未确认 1 项：</source>
        <translation>Written but not confirmed, 1:</translation>
    </message>
    <message>
        <source>未写入 %1 项：</source>
        <translation>Not written, %1:</translation>
    </message>
    <message>
        <source>新的通信参数在重启模块后生效：站地址 %1，波特率 %2，停止位 %3，校验 %4</source>
        <translation>The new line settings take effect after a module restart: station %1, baud rate %2, stop bits %3, parity %4</translation>
    </message>
    <message>
        <source>模块配置 (*.json);;所有文件 (*)</source>
        <translation>Module configuration (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>文件已损坏：不是有效的 JSON（第 %1 个字符处）</source>
        <translation>The file is damaged: not valid JSON (at character %1)</translation>
    </message>
    <message>
        <source>不是模块配置文件</source>
        <translation>Not a module configuration file</translation>
    </message>
    <message>
        <source>配置文件的格式版本为 %1，本程序只能读取版本 %2</source>
        <translation>The file has format version %1; this program reads version %2 only</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>字段 &quot;%1&quot; 缺失或无效</source>
        <translation>Field &quot;%1&quot; is missing or invalid</translation>
    </message>
    <message>
        <source>未知参数 &quot;%1&quot;</source>
        <translation>Unknown parameter &quot;%1&quot;</translation>
    </message>
    <message>
        <source>参数 %1 的值不是数字</source>
        <translation>The value of parameter %1 is not a number</translation>
    </message>
    <message>
        <source>参数 %1 的值超出范围（%2）</source>
        <translation>The value of parameter %1 is out of range (%2)</translation>
    </message>
    <message>
        <source>模块回复异常码 %1</source>
        <translation>The module answered exception code %1</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>The module did not answer</translation>
    </message>
    <message>
        <source>应答不完整</source>
        <translation>Incomplete reply</translation>
    </message>
    <message>
        <source>应答校验错误</source>
        <translation>Reply checksum error</translation>
    </message>
    <message>
        <source>应答与请求不符</source>
        <translation>The reply does not answer the request</translation>
    </message>
    <message>
        <source>串口错误</source>
        <translation>Serial port error</translation>
    </message>
    <message>
        <source>%1 = %2（可写范围 %3）</source>
        <translation>%1 = %2 (writable range %3)</translation>
    </message>
    <message>
        <source>模块中的值超出可写范围，恢复时会被拒绝，文件未保存：<byte value="xd"/>
%1</source>
        <translation>The module holds values outside their writable range, which a restore would refuse; the file was not saved:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>线路一直不静默</source>
        <translation>The line is never quiet</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>%1：%2 → %3</source>
        <translation>%1: %2 → %3</translation>
    </message>
    <message>
        <source>无法使用此配置文件：%1<byte value="xd"/>
未写入模块</source>
        <translation>This configuration file cannot be used: %1<byte value="xd"/>
Nothing was written to the module</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2<byte value="xd"/>
未读取模块</source>
        <translation>Cannot write the file %1: %2<byte value="xd"/>
The module was not read</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2<byte value="xd"/>
原有文件未改动</source>
        <translation>Cannot write the file %1: %2<byte value="xd"/>
The file is as it was</translation>
    </message>
    <message>
        <source>无法读取文件 %1：%2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
</context>
<context>
    <name>tq::ConsoleMenus</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>保存模块配置…</source>
        <translation>Save module configuration…</translation>
    </message>
    <message>
        <source>比较模块配置…</source>
        <translation>Compare module configuration…</translation>
    </message>
    <message>
        <source>恢复模块配置…</source>
        <translation>Restore module configuration…</translation>
    </message>
    <message>
        <source>保存监视记录…</source>
        <translation>Save monitor log…</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Auto-detect</translation>
    </message>
    <message>
        <source>刷新串口列表</source>
        <translation>Refresh port list</translation>
    </message>
    <message>
        <source>温度曲线…</source>
        <translation>Temperature trend…</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>保存监视记录</source>
        <translation>Save monitor log</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>监视记录已保存到 %1（%2 行）</source>
        <translation>Monitor log saved to %1 (%2 lines)</translation>
    </message>
    <message>
        <source>查看记录…</source>
        <translation>View log…</translation>
    </message>
    <message>
        <source>在曲线中查看 tq7420ctl log --csv 或记录CSV 写下的温度记录</source>
        <translation>Shows a temperature log written by tq7420ctl log --csv or by Log CSV… in a chart</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2<byte value="xd"/>
原有文件未改动</source>
        <translation>Cannot write the file %1: %2<byte value="xd"/>
The file is as it was</translation>
    </message>
</context>
<context>
    <name>tq::Controls</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>tq::Fonts</name>
    <message>
        <source>宋体</source>
        <extracomment>The family of the window&apos;s font; in English a proportional one, whose Latin letters read better than the half-width ones 宋体&apos;s stand-in has.</extracomment>
        <translation>Noto Sans CJK SC</translation>
    </message>
</context>
<context>
    <name>tq::FileProblem</name>
    <message>
        <source>磁盘空间不足</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>超出磁盘配额</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>输入输出错误</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>没有文件名</source>
        <translation>no file name</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件超过 %1 的上限</source>
        <translation>larger than the limit of %1</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
</context>
<context>
    <name>tq::InputTypes</name>
    <message>
        <source>PT100三线</source>
        <translation>PT100 3-wire</translation>
    </message>
    <message>
        <source>PT1000三线</source>
        <translation>PT1000 3-wire</translation>
    </message>
    <message>
        <source>PT100两线</source>
        <translation>PT100 2-wire</translation>
    </message>
    <message>
        <source>PT1000两线</source>
        <translation>PT1000 2-wire</translation>
    </message>
    <message>
        <source>K型热电偶</source>
        <translation>Type K TC</translation>
    </message>
    <message>
        <source>J型热电偶</source>
        <translation>Type J TC</translation>
    </message>
    <message>
        <source>R型热电偶</source>
        <translation>Type R TC</translation>
    </message>
    <message>
        <source>S型热电偶</source>
        <translation>Type S TC</translation>
    </message>
    <message>
        <source>T型热电偶</source>
        <translation>Type T TC</translation>
    </message>
    <message>
        <source>E型热电偶</source>
        <translation>Type E TC</translation>
    </message>
    <message>
        <source>B型热电偶</source>
        <translation>Type B TC</translation>
    </message>
    <message>
        <source>N型热电偶</source>
        <translation>Type N TC</translation>
    </message>
    <message>
        <source>±75mV</source>
        <translation>±75mV</translation>
    </message>
</context>
<context>
    <name>tq::ModbusException</name>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>server device failure</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
</context>
<context>
    <name>tq::LogViewCommand</name>
    <message>
        <source>查看记录</source>
        <translation>View log</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
</context>
<context>
    <name>tq::ModuleOperation</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tq::ModuleSettingsPanel</name>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>远程重启模块</source>
        <translation>Restart the module remotely</translation>
    </message>
    <message>
        <source>复位
通信参数</source>
        <translation>Reset
line</translation>
    </message>
    <message>
        <source>在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1</source>
        <translation>Reset communication parameters: sent within 2 seconds of power-up, it resets baud rate, parity, stop bits and station address to 9600, 8 N 1, 1</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation>Hardware random number</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>PC端不支持43000 56000</source>
        <translation>The PC does not support 43000 or 56000</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC does not support 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>设备温度</source>
        <translation>Device temperature</translation>
    </message>
    <message>
        <source>热电偶的冷端温度</source>
        <translation>Cold-junction temperature of the thermocouples</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>复位成功</source>
        <translation>Reset done</translation>
    </message>
    <message>
        <source>站地址请输入0~65535之间的数字</source>
        <translation>Enter a station address from 0 to 65535</translation>
    </message>
</context>
<context>
    <name>tq::MonitorBox</name>
    <message>
        <source>本软件不支持43000波特率<byte value="xd"/>
</source>
        <translation>This program does not support 43000 baud<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>发送失败: </source>
        <translation>Send failed: </translation>
    </message>
    <message>
        <source>回显: </source>
        <translation>Echo: </translation>
    </message>
    <message>
        <source>校验错误，已丢弃: </source>
        <translation>Checksum error, dropped: </translation>
    </message>
    <message>
        <source> …(共 %1 字节)</source>
        <translation> …(%1 bytes in all)</translation>
    </message>
    <message>
        <source>无应答 (请检查串口、波特率、校验、站地址)</source>
        <translation>No reply (check the port, baud rate, parity, station address)</translation>
    </message>
    <message>
        <source>COM-%1, 波特率 = %2</source>
        <translation>COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>开始检测: </source>
        <translation>Detecting: </translation>
    </message>
    <message>
        <source>完成检测: </source>
        <translation>Detected: </translation>
    </message>
    <message>
        <source>, 通讯正常</source>
        <translation>, communication OK</translation>
    </message>
    <message>
        <source>, 通讯超时</source>
        <translation>, timed out</translation>
    </message>
    <message>
        <source>收到: <byte value="xd"/>
    </source>
        <translation>Received: <byte value="xd"/>
    </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Detection finished!</translation>
    </message>
    <message>
        <source>无有效应答 (线路噪声 %1 字节)</source>
        <translation>No valid reply (line noise, %1 bytes)</translation>
    </message>
</context>
<context>
    <name>tq::PanelContext</name>
    <message>
        <source>地址必须是0~255之间的整数</source>
        <translation>The address must be a whole number from 0 to 255</translation>
    </message>
    <message>
        <source>地址必须是整数</source>
        <translation>The address must be a whole number</translation>
    </message>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation>Choose first<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>请输入正确的数值<byte value="xd"/>
</source>
        <translation>Enter a valid number<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>输入超范围</source>
        <translation>Input out of range</translation>
    </message>
</context>
<context>
    <name>tq::ParameterTexts</name>
    <message>
        <source>站地址</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>设备温度</source>
        <translation>Device temp.</translation>
    </message>
    <message>
        <source>CH%1 输入类型</source>
        <translation>CH%1 input type</translation>
    </message>
    <message>
        <source>CH%1 通道使能</source>
        <translation>CH%1 channel on</translation>
    </message>
    <message>
        <source>CH%1 偏移值</source>
        <translation>CH%1 offset</translation>
    </message>
    <message>
        <source>继电器%1 模式</source>
        <translation>Relay %1 mode</translation>
    </message>
    <message>
        <source>继电器%1 输入源</source>
        <translation>Relay %1 input source</translation>
    </message>
    <message>
        <source>继电器%1 上限</source>
        <translation>Relay %1 upper limit</translation>
    </message>
    <message>
        <source>继电器%1 下限</source>
        <translation>Relay %1 lower limit</translation>
    </message>
    <message>
        <source>继电器%1 开关</source>
        <translation>Relay %1 switch</translation>
    </message>
    <message>
        <source>代码 %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>通道使能</source>
        <translation>Channel on</translation>
    </message>
    <message>
        <source>读取 </source>
        <translation>Reading </translation>
    </message>
    <message>
        <source>写入 </source>
        <translation>Writing </translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restarting the module</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation>Resetting the communication settings</translation>
    </message>
    <message>
        <source>查找模块</source>
        <translation>Looking for the module</translation>
    </message>
</context>
<context>
    <name>tq::PortListRefresh</name>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>tq::PortMessages</name>
    <message>
        <source>不支持该波特率</source>
        <translation>baud rate not supported</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>设备被占用</source>
        <translation>device busy</translation>
    </message>
    <message>
        <source>无法连接</source>
        <translation>cannot connect</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>没有权限打开 %1：请把用户加入 dialout 组</source>
        <translation>No permission to open %1: add the user to the dialout group</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>设备服务器应答的波特率与所设的不同</source>
        <translation>the device server answered another baud rate</translation>
    </message>
    <message>
        <source>设备服务器未在 %1 ms 内应答串口设置</source>
        <translation>the device server did not answer the line settings within %1 ms</translation>
    </message>
    <message>
        <source>设备服务器关闭了连接</source>
        <translation>the device server closed the connection</translation>
    </message>
    <message>
        <source>设备服务器不接受 RFC 2217 串口设置</source>
        <translation>the device server does not take RFC 2217 line settings</translation>
    </message>
</context>
<context>
    <name>tq::PortPanel</name>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>PC端不支持1.5位</source>
        <translation>The PC does not support 1.5 stop bits</translation>
    </message>
    <message>
        <source>PC端不支持43000</source>
        <translation>The PC does not support 43000</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Auto-detect the module (close the port first)</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>串口连接已断开，请重新打开</source>
        <translation>The serial connection was lost; open the port again</translation>
    </message>
</context>
<context>
    <name>tq::RelayPanel</name>
    <message>
        <source>继电器输出设置</source>
        <translation>Relay outputs</translation>
    </message>
    <message>
        <source>通道选择</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>手动开继电器</source>
        <translation>Switch the relay on by hand</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>手动关继电器</source>
        <translation>Switch the relay off by hand</translation>
    </message>
    <message>
        <source>设置模式</source>
        <translation>Set mode</translation>
    </message>
    <message>
        <source>报警模式</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>温控模式</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>设置输入源</source>
        <translation>Set source</translation>
    </message>
    <message>
        <source>远程控制</source>
        <translation>Remote</translation>
    </message>
    <message>
        <source>CH%1温度</source>
        <translation>CH%1 °C</translation>
    </message>
    <message>
        <source>上限设置</source>
        <translation>Set upper</translation>
    </message>
    <message>
        <source>下限设置</source>
        <translation>Set lower</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>请先选择通道<byte value="xd"/>
</source>
        <translation>Choose a channel first<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>tq::StationBox</name>
    <message>
        <source>地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址</source>
        <translation>Station address of the module to configure</translation>
    </message>
</context>
<context>
    <name>tq::TrendChart</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>温度 (℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>%1 传感器错误</source>
        <translation>%1 sensor error</translation>
    </message>
    <message>
        <source>%1 上限 %2</source>
        <translation>%1 upper %2</translation>
    </message>
    <message>
        <source>%1 下限 %2</source>
        <translation>%1 lower %2</translation>
    </message>
</context>
<context>
    <name>tq::TrendLogWindow</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>查看记录</source>
        <translation>View log</translation>
    </message>
    <message>
        <source>查看记录 — %1</source>
        <translation>View log — %1</translation>
    </message>
    <message>
        <source>打开…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>Whole log</translation>
    </message>
    <message>
        <source>显示整个记录（双击曲线亦可）</source>
        <translation>Shows the whole log (or double-click the chart)</translation>
    </message>
    <message>
        <source>保存图片…</source>
        <translation>Save image…</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>温度 (℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>滚轮缩放，拖动平移，双击显示全部</source>
        <translation>Wheel to zoom, drag to pan, double-click for the whole log</translation>
    </message>
    <message>
        <source>时间轴上的标记：红色为端口断开，绿色为重新连接，橙色为无应答</source>
        <translation>Marks on the time axis: red port lost, green reconnected, orange no reply</translation>
    </message>
    <message>
        <source>%1 地址 %2（%3 行）</source>
        <translation>%1 station %2 (%3 rows)</translation>
    </message>
    <message>
        <source>光标处的值</source>
        <translation>Values at the cursor</translation>
    </message>
    <message>
        <source>正在读取 %1…&#x3000;%2%</source>
        <translation>Reading %1…   %2%</translation>
    </message>
    <message>
        <source>打开一个温度记录（tq7420ctl log --csv 或温度曲线的记录CSV）</source>
        <translation>Open a temperature log (tq7420ctl log --csv, or Log CSV… of the temperature trend)</translation>
    </message>
    <message>
        <source>%1：%2 行，%3 至 %4&#x3000;显示 %5 至 %6</source>
        <translation>%1: %2 rows, %3 to %4   showing %5 to %6</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>the file cannot be read: %1</translation>
    </message>
    <message>
        <source>第 1 行不是温度记录的表头 %1</source>
        <translation>line 1 is not the header of a temperature log, %1</translation>
    </message>
    <message>
        <source>文件中没有记录</source>
        <translation>the file holds no rows</translation>
    </message>
    <message>
        <source>第 %1 行过长，不是温度记录的一行</source>
        <translation>line %1 is too long to be a row of a temperature log</translation>
    </message>
    <message>
        <source>第 %1 行有 %2 个字段，应为 12 个</source>
        <translation>line %1 has %2 fields instead of 12</translation>
    </message>
    <message>
        <source>第 %1 行的引号不成对</source>
        <translation>line %1 has a quote that does not end</translation>
    </message>
    <message>
        <source>第 %1 行的时间“%2”无法识别</source>
        <translation>line %1: the time “%2” is not a time</translation>
    </message>
    <message>
        <source>第 %1 行的地址“%2”不是 0~255 的整数</source>
        <translation>line %1: the station “%2” is not a whole number from 0 to 255</translation>
    </message>
    <message>
        <source>第 %1 行的温度 %2 无法识别</source>
        <translation>line %1: the temperature %2 is not a temperature</translation>
    </message>
    <message>
        <source>记录超过 %1 行（第 %2 行）</source>
        <translation>the log has more than %1 rows (line %2)</translation>
    </message>
    <message>
        <source>读取已取消</source>
        <translation>reading was cancelled</translation>
    </message>
    <message>
        <source>之前打开的文件仍在读取，请稍后再试</source>
        <translation>files opened before are still being read; try again later</translation>
    </message>
    <message>
        <source>无法打开记录 %1：%2</source>
        <translation>Cannot open the log %1: %2</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>无法保存 %1</source>
        <translation>Cannot save %1</translation>
    </message>
</context>
<context>
    <name>tq::TrendWindow</name>
    <message>
        <source>串口连接已断开，请重新打开</source>
        <translation>The serial connection was lost; open the port again</translation>
    </message>
    <message>
        <source>继电器%1</source>
        <translation>Relay %1</translation>
    </message>
    <message>
        <source>继电器%1 限值未读到：%2</source>
        <translation>The limits of relay %1 were not read: %2</translation>
    </message>
    <message>
        <source>温度曲线 — %1 地址 %2</source>
        <translation>Temperature trend — %1 station %2</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>0.01度</source>
        <translation>0.01 °C</translation>
    </message>
    <message>
        <source>CH1–CH4 以 0.01 度读取</source>
        <translation>CH1–CH4 read in steps of 0.01 °C</translation>
    </message>
    <message>
        <source>限值线：无</source>
        <translation>Limit lines: none</translation>
    </message>
    <message>
        <source>继电器%1 限值</source>
        <translation>Relay %1 limits</translation>
    </message>
    <message>
        <source>记录CSV…</source>
        <translation>Log CSV…</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop logging</translation>
    </message>
    <message>
        <source>保存图片…</source>
        <translation>Save image…</translation>
    </message>
    <message>
        <source>最新值</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>记录到CSV文件</source>
        <translation>Log to a CSV file</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>串口连接已断开</source>
        <translation>Serial connection lost</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>%1&#x3000;发送 %2&#x3000;应答 %3&#x3000;丢失 %4</source>
        <translation>%1   Sent %2   Answered %3   Lost %4</translation>
    </message>
    <message>
        <source>&#x3000;记录到 %1</source>
        <translation>   Logging to %1</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>写入 %1 失败：%2，数据暂存待写</source>
        <translation>Writing %1 failed: %2; the rows are held until it works</translation>
    </message>
    <message>
        <source>暂存的 %1 行已写入 %2</source>
        <translation>%1 held rows written to %2</translation>
    </message>
    <message>
        <source>%1 行未能写入 %2</source>
        <translation>%1 rows could not be written to %2</translation>
    </message>
    <message>
        <source>无法保存 %1：%2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>tq::frmMain</name>
    <message>
        <source>TQ7420 调试软件 </source>
        <translation>TQ7420 Console </translation>
    </message>
    <message>
        <source>TQ7420调试软件</source>
        <translation>TQ7420 Console</translation>
    </message>
</context>
<context>
    <name>tq::frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>TQ7420 温度变送模块调试软件 澜屿测控有限公司</source>
        <translation>TQ7420 temperature transmitter console, Lanyu Measurement &amp; Control Co.</translation>
    </message>
</context>
</TS>
