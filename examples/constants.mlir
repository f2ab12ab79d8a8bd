%r = mavo.constant #mavotest.a0
%c = mavo.constant #mavotest.cpu<0x10>
%i = mavo.constant #mavo.imm<12, -1>
