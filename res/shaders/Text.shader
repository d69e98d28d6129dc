#shader vertex
#version 330 core
// x, y in screen space; z, w the glyph's place in the atlas.
layout(location = 0) in vec4 vertex;

uniform mat4 u_MVP;

out vec2 v_TexCoord;

void main()
{
    gl_Position = u_MVP * vec4(vertex.xy, 0.0, 1.0);
    v_TexCoord = vertex.zw;
}

#shader fragment
#version 330 core
layout(location = 0) out vec4 fragColour;

in vec2 v_TexCoord;

// The glyph atlas on unit 0: coverage in the alpha channel.
uniform sampler2D u_Texture;
uniform vec3 textColor;

void main()
{
    fragColour = vec4(textColor, texture(u_Texture, v_TexCoord).a);
}
